// The Amiga-style outbound: one directory of files named "Z.N.F.P.EXT",
// the address in decimal, with the extensions of the BinkleyTerm style.
#ifndef TALLY_OUTBOUND_ASO_SCAN_H_
#define TALLY_OUTBOUND_ASO_SCAN_H_

#include <string_view>

#include "results/health.h"
#include "results/link_table.h"
#include "platform/env.h"

namespace outbound {

// Adds every packet, flow file (with the files it names) and request in
// directory `dir` to `table`. Names are matched without regard to letter
// case. Ends the run with "Error scanning <dir>." when the directory cannot
// be listed (one that is not there included) and as AccountOutFile does.
// What the flow files name goes to `health` as AccountOutFile says.
void ScanAsoDir(platform::Env& env, std::string_view dir, results::LinkTable& table, results::HealthSink& health);

}  // namespace outbound

#endif  // TALLY_OUTBOUND_ASO_SCAN_H_
