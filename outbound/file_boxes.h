// The file box scan: boxes under the file box directory (subdirectories
// named by address in base-32 digits, with optional "TOBESENT.$$$" lists)
// and the boxes that T-Mail's substitution list names.
#ifndef TALLY_OUTBOUND_FILE_BOXES_H_
#define TALLY_OUTBOUND_FILE_BOXES_H_

#include "fido/address.h"
#include "fido/mailer_ctl.h"
#include "outbound/link_table.h"
#include "platform/env.h"

namespace outbound {

// Adds what waits in every file box to `table`. Ends the run with "Error
// scaning FileBoxes." when a box directory cannot be listed.
void ScanFileBoxes(platform::Env& env, const fido::MailerPaths& paths, const fido::FidoAddress& own,
                   LinkTable& table);

}  // namespace outbound

#endif  // TALLY_OUTBOUND_FILE_BOXES_H_
