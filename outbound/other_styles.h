// The outbounds of other styles than the mailer's own NetMail directory
// and file boxes: BinkleyTerm-style roots, Amiga-style directories and
// directories of long-named file boxes, all adding into one link table.
// Each style is one row of a table: the tally.ctl key that names its
// directories and its scan. A new style is one unit with its scan and one
// row.
#ifndef TALLY_OUTBOUND_OTHER_STYLES_H_
#define TALLY_OUTBOUND_OTHER_STYLES_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fido/address.h"
#include "outbound/bso_scan.h"
#include "platform/env.h"
#include "results/health.h"
#include "results/link_table.h"

namespace outbound {

// One directory of a style, as tally.ctl or the mailer's configuration
// names it.
struct OutboundDir {
  std::string path;
  std::uint16_t default_zone = 0;  // of a style that takes one; 0: the zone of the node's own address
  // Not there yet is no error: the directory is taken as empty (noted in
  // the health record). Only the mailer's configuration sets it: a
  // directory that tally.ctl names must be there.
  bool may_be_missing = false;
  fido::FidoAddress link{};  // the link that a per-link box belongs to
};

// What the scan of one directory is handed besides it; shared by the scans
// of one run.
struct StyleScan {
  platform::Env& env;
  const fido::FidoAddress& own;
  results::LinkTable& table;
  results::HealthSink& health;
  ScannedDirs scanned = {};  // the BinkleyTerm-style zone directories scanned so far
  ScannedDirs boxes = {};    // the file boxes counted so far
  ScannedDirs others = {};   // the other directories scanned so far, by row and DirIdKey
};

struct OutboundStyle {
  // The tally.ctl key: "KEY PATH", on as many lines as needed; for a style
  // that only a mailer's configuration names, the name of its row.
  std::string_view key;
  // A zone (1 to 65535) may follow the path.
  bool takes_zone = false;
  void (*scan)(StyleScan& scan, const OutboundDir& dir) = nullptr;
  // tally.ctl names directories of this style.
  bool in_ctl = true;
};

// Every style, in the order of their scans: "Outbound" (BinkleyTerm
// style), "AmigaOutbound", "LongBoxes", and those that only a mailer's
// configuration names: "FileBoxes" (long and T-Mail's short box names) and
// "LinkBoxes" (one directory of files for one link, OutboundDir::link).
std::span<const OutboundStyle> OutboundStyleTable();

// The directories of each style, in the order they were named.
class OutboundStyles {
 public:
  OutboundStyles();
  // Adds `dir` to the style of `key` (a key of the table, letter case
  // ignored).
  void Add(std::string_view key, OutboundDir dir);
  const std::vector<OutboundDir>& Dirs(std::string_view key) const;
  bool empty() const;

 private:
  friend void ScanOtherStyles(platform::Env&, const OutboundStyles&, const fido::FidoAddress&, results::LinkTable&,
                              results::HealthSink&);
  std::vector<std::vector<OutboundDir>> dirs_;  // by row of the table
};

// Scans every outbound that `styles` names into `table`, style by style in
// the order of the table. A directory reached twice (spelled two ways, or
// through a symbolic link) is scanned once: a zone directory that two
// roots lead to, a directory named twice for one style, a box met twice.
// A directory that may be missing and is not there adds nothing and goes
// to health.MissingOutbound. Ends the run as the scans do. What flow files
// name goes to `health` as AccountOutFile says, and what the lists of long
// boxes name as ScanLongBoxes says.
void ScanOtherStyles(platform::Env& env, const OutboundStyles& styles, const fido::FidoAddress& own,
                     results::LinkTable& table, results::HealthSink& health);

}  // namespace outbound

#endif  // TALLY_OUTBOUND_OTHER_STYLES_H_
