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

// The mailers whose outbound tally reads.
enum class MailerKind { kTMail, kSfMail };

// The mailer named by `text` ("T-Mail" or "SF-Mail", ASCII letter case
// ignored); false for any other text.
bool ParseMailerKind(std::string_view text, MailerKind* kind);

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

// Reads the settings from the text of `mailer`'s control file. Ends the
// run with "NetMail variable not specified." when no NetMail directory is
// named; `source`, when given, names the file in the error's detail.
MailerPaths ParseMailerCtl(std::string_view text, MailerKind mailer, std::string_view source = {});

// Reads the control file `ctl_name` through `env`. Ends the run with
// "Error reading mailer CTL." when it cannot be opened or read.
MailerPaths ReadMailerCtl(platform::Env& env, MailerKind mailer, std::string_view ctl_name);

}  // namespace fido

#endif  // TALLY_FIDO_MAILER_CTL_H_
