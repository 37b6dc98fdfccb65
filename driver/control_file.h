// tally.ctl: setting lines "Key value", comments and empty lines dropped.
#ifndef TALLY_DRIVER_CONTROL_FILE_H_
#define TALLY_DRIVER_CONTROL_FILE_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace driver {

class ControlFile {
 public:
  // Reads `name` through `env`. Ends the run with "Configuration file not
  // found!" when it cannot be opened and "Error reading configuration
  // file" when it cannot be read.
  void LoadCtl(platform::Env& env, std::string_view name);

  // Keeps the significant lines of `text`, whole: every line that is not
  // empty and does not start with "#", "%", "'", "/" or ";".
  void Parse(std::string_view text);

  // The value of `key` (letter case ignored): after the key and at least
  // one space or tab, up to the next space, tab or ";". Empty when no line
  // carries the key; of several lines, the last one wins. Ends the run with
  // "Error in tally.ctl: the value of KEY holds a control character." when
  // the value holds a byte below 32 or 127.
  std::string GetCtlVar(std::string_view key) const;

  const std::vector<std::string>& CtlLines() const { return lines_; }

  // The file for messages: its name as given and the host path it became
  // ("tally.ctl -> /home/fido/tally.ctl"), once loaded.
  const std::string& Where() const { return where_; }

 private:
  std::vector<std::string> lines_;
  std::string where_ = "tally.ctl";
};

}  // namespace driver

#endif  // TALLY_DRIVER_CONTROL_FILE_H_
