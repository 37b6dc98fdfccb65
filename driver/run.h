// One run of tally, from the banner to "Done.".
#ifndef TALLY_DRIVER_RUN_H_
#define TALLY_DRIVER_RUN_H_

#include "platform/env.h"

namespace driver {

// Runs the whole job through `env`. Returns the exit status: 0 after
// "Done.", 1 after a fatal error (its message written after an empty line
// and followed by BEL).
int RunTally(platform::Env& env);

}  // namespace driver

#endif  // TALLY_DRIVER_RUN_H_
