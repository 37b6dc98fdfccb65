#include <string>
#include <vector>

#include "driver/tally_main.h"

int main(int argc, char** argv) { return driver::TallyMain(std::vector<std::string>(argv + 1, argv + argc)); }
