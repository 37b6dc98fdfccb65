#include "driver/run.h"
#include "platform/env_posix.h"

int main() {
  platform::PosixEnv env;
  return driver::RunTally(env);
}
