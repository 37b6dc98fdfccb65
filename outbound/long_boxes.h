// Long-named file boxes: subdirectories named by address in decimal,
// "Z.N.F.P", maybe with a leading domain ("fidonet.2.5020.1.0") and a
// trailing flavour (".H", ".C", ".D", ".I", ".N", ".F", or ".Hold",
// ".Crash", ".Direct", ".Immediate", ".Normal"), in any letter case.
#ifndef TALLY_OUTBOUND_LONG_BOXES_H_
#define TALLY_OUTBOUND_LONG_BOXES_H_

#include <string_view>

#include "fido/address.h"
#include "outbound/bso_scan.h"
#include "results/health.h"
#include "results/link_table.h"
#include "platform/env.h"

namespace outbound {

// Reads a long box name. False for any other name.
// With `flavour`, the flavour its suffix names there: "H"/"Hold" hold,
// "C"/"Crash" crash, "D"/"Direct" direct, "I"/"Immediate" immediate, any
// other or none normal.
bool ParseLongBoxName(std::string_view name, fido::FidoAddress* address, results::Flavour* flavour = nullptr);

// Adds what waits in each long box under `dir` to the box's link, as file
// boxes count (SumBoxContents); the link's OldestDate stays. Even an empty
// box gives its link an entry. Ends the run with "Error scanning <dir>."
// when `dir` or a box cannot be listed (`dir` not there included). In
// `health`, the files that a box's "TOBESENT.$$$" names are noted for the
// orphan search, and those not there are missing attachments of the box's
// link, as for file boxes.
void ScanLongBoxes(platform::Env& env, std::string_view dir, results::LinkTable& table, results::HealthSink& health);

// How ScanBoxDir reads a directory of boxes.
struct BoxDirOptions {
  // Boxes with T-Mail's short names (ZZNNNFFF.PP, ZZNNNFFF.PPH) are read
  // beside the long ones.
  bool short_names = false;
  // The boxes counted so far in the run (by DirIdKey): a box met again,
  // under another name or through a link, is passed over. Null: none kept.
  ScannedDirs* counted = nullptr;
};

// ScanLongBoxes with `options`.
void ScanBoxDir(platform::Env& env, std::string_view dir, results::LinkTable& table, results::HealthSink& health,
                const BoxDirOptions& options);

}  // namespace outbound

#endif  // TALLY_OUTBOUND_LONG_BOXES_H_
