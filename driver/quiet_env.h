// An Env whose console is held back: for a run that prints nothing when it
// succeeds, and on an error everything it would have printed.
#ifndef TALLY_DRIVER_QUIET_ENV_H_
#define TALLY_DRIVER_QUIET_ENV_H_

#include <string>
#include <vector>

#include "platform/forwarding_env.h"

namespace driver {

class QuietEnv : public platform::ForwardingEnv {
 public:
  // Wraps `inner`, which outlives this.
  explicit QuietEnv(platform::Env& inner) : ForwardingEnv(inner) {}

  // Writes the console held back so far to the wrapped Env, clearing it
  // first when the run asked for that, and stops holding back. The wrapped
  // Env (inner()) is the console that is not held. With `to_errors` the
  // console's lines, those held and those after, go to the wrapped Env's
  // standard error instead (when standard output carries something else)
  // and nothing is cleared.
  void Release(bool to_errors = false);

  // The console is held; every other call goes to the wrapped Env.
  void ClearConsole() override;
  void WriteLine(std::string_view line) override;

 private:
  bool holding_ = true;
  bool cleared_ = false;
  bool to_errors_ = false;
  std::vector<std::string> lines_;
};

}  // namespace driver

#endif  // TALLY_DRIVER_QUIET_ENV_H_
