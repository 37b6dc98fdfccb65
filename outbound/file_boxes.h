// The file box scan: boxes under the file box directory (subdirectories
// named by address in base-32 digits, with optional "TOBESENT.$$$" lists)
// and the boxes that T-Mail's substitution list names.
#ifndef TALLY_OUTBOUND_FILE_BOXES_H_
#define TALLY_OUTBOUND_FILE_BOXES_H_

#include <cstdint>
#include <string_view>

#include "fido/address.h"
#include "fido/mailer_ctl.h"
#include "outbound/box_contents.h"
#include "results/health.h"
#include "results/link_table.h"
#include "platform/env.h"

namespace outbound {

// Adds what waits in every file box to `table`. Ends the run with "Error
// scaning FileBoxes." when a box directory cannot be listed. `own` fills
// the parts that a substitution list address leaves out. Paths of a
// "TOBESENT.$$$" list that are not there go to `health`.
void ScanFileBoxes(platform::Env& env, const fido::MailerPaths& paths, const fido::FidoAddress& own,
                   results::LinkTable& table, results::HealthSink& health);

// Adds a box's sums, item ages included, to the link of `address`, adding
// the link (with OldestDate Today) when the table has none.
void AddBoxSums(results::LinkTable& table, const fido::FidoAddress& address, const BoxSums& sums);

// Reads the address at the front of a substitution list line (leading
// blanks removed): "2:5020/1", "1" or ".7", ended by a blank or "=".
// Parts written as 0 or left out take the zone, net and node of `own`; the
// point is never taken from `own`. True and `address` set when the line
// begins with an address; false and `address` unchanged otherwise.
bool ParseSubstAddress(std::string_view line, const fido::FidoAddress& own, fido::FidoAddress* address);

// Removes the first character of the non-empty `s` and returns it.
char TakeFirstChar(std::string& s);

}  // namespace outbound

#endif  // TALLY_OUTBOUND_FILE_BOXES_H_
