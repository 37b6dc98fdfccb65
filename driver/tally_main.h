// The program as the shell starts it: the command line, then the run.
#ifndef TALLY_DRIVER_TALLY_MAIN_H_
#define TALLY_DRIVER_TALLY_MAIN_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"

namespace driver {

using EnvFactory = std::function<std::unique_ptr<platform::Env>(platform::HostEnvOptions)>;

// Parses `args` (the arguments after the program's name), then prints the
// usage or the version, or runs the job through an Env made by `make_env`
// whose base directory is that of the -c file. Returns the exit status: 0,
// 1 after a fatal error, 2 after a usage error (one line and a hint on
// standard error; nothing read or written).
int TallyMain(const std::vector<std::string>& args, const EnvFactory& make_env);

// The same through the host's Env.
int TallyMain(const std::vector<std::string>& args);

}  // namespace driver

#endif  // TALLY_DRIVER_TALLY_MAIN_H_
