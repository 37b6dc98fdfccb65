// What a run says about the outbounds beyond the mailer's NetMail
// directory (BinkleyTerm-style roots, Amiga-style directories, file boxes)
// before it scans them.
#ifndef TALLY_DRIVER_STYLE_LINES_H_
#define TALLY_DRIVER_STYLE_LINES_H_

#include <string>

#include "driver/verbose.h"
#include "outbound/other_styles.h"
#include "platform/env.h"

namespace driver {

// The console line of one directory of the style `key`: "Scanning
// outbound C:\FIDO\BSO...".
std::string ScanningLine(std::string_view key, const outbound::OutboundDir& dir);

// For every directory of `styles`, in the order of their scans: its
// console line; with -v, what it is and its host path; and a look at it,
// so that one that must be there and cannot be listed ends the run with
// the scan's message and, on standard error, the path, its host path and
// the reason.
void AnnounceStyles(platform::Env& env, Verbose& verbose, const outbound::OutboundStyles& styles);

}  // namespace driver

#endif  // TALLY_DRIVER_STYLE_LINES_H_
