// The keys that tally.ctl knows, in one table, and the lint that reads a
// control file against it: every line that would pass silently without
// setting what its writer meant gets one warning naming the file and the
// line. A new key is one row of the table.
#ifndef TALLY_DRIVER_CTL_KEYS_H_
#define TALLY_DRIVER_CTL_KEYS_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/control_file.h"

namespace driver {

struct CtlKey {
  // The key as the documentation spells it; "?" stands for one letter A
  // to Z ("Drive?": DriveA to DriveZ).
  std::string_view name;
  // The key may stand on as many lines as needed.
  bool repeats = false;
};

// Every key of tally.ctl.
std::span<const CtlKey> KnownCtlKeys();

// The row of `key` (letter case ignored), or nullptr for an unknown key.
const CtlKey* FindCtlKey(std::string_view key);

// The known key nearest to `key` when it is close enough to be a typing
// slip of it; empty otherwise.
std::string NearestCtlKey(std::string_view key);

// True when `text` is UTF-16 (a byte-order mark FF FE or FE FF, or NUL
// bytes in the text).
bool LooksLikeUtf16(std::string_view text);

// The warnings for the control file `file` whose text is `text`: one line
// each, "FILE:LINE: what is wrong", for an unknown key (with the nearest
// known one), a key indented by spaces or tabs, a key joined to its value
// by "=", a key that stands once given on several lines, and a UTF-16
// file (which gets only that line).
std::vector<std::string> LintCtl(std::string_view text, std::string_view file);

}  // namespace driver

#endif  // TALLY_DRIVER_CTL_KEYS_H_
