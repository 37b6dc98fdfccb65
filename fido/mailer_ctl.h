// Reads the mailer's control file (T-Mail or SF-Mail) for the places of
// its outbound: the NetMail directory, the file box directory and, for
// T-Mail, the substitution list and the system directory.
#ifndef TALLY_FIDO_MAILER_CTL_H_
#define TALLY_FIDO_MAILER_CTL_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace fido {

// All values upper-case; directories end with "\" when set.
struct MailerPaths {
  std::string NetMailDir;  // never empty after a successful read
  std::string FileBoxDir;  // empty: no file box scan
  std::string SubstList;   // as found, T-Mail only
  std::string SysPath;     // T-Mail only
};

// From 1-based `position` of `line`: skips spaces, then takes the
// characters up to the next space, ";" or the end of the line.
std::string WordAt(std::string_view line, std::size_t position);

// Reads the settings from the text of a control file. `mailer_type` is
// "T-MAIL" or "SF-MAIL" in any letter case. Ends the run with
// "NetMail variable not specified." when no NetMail directory is named.
MailerPaths ParseMailerCtl(std::string_view text, std::string_view mailer_type);

// Reads the control file `ctl_name` through `env`. Ends the run with
// "Error reading mailer CTL." when it cannot be opened or read.
MailerPaths ReadMailerCtl(platform::Env& env, std::string_view mailer_type, std::string_view ctl_name);

}  // namespace fido

#endif  // TALLY_FIDO_MAILER_CTL_H_
