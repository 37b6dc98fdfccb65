#include "driver/run.h"
#include "platform/env.h"

int main() { return driver::RunTally(*platform::NewHostEnv()); }
