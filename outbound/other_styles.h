// The outbounds of other styles than the mailer's own NetMail directory
// and file boxes: BinkleyTerm-style roots, Amiga-style directories and
// directories of long-named file boxes, all adding into one link table.
#ifndef TALLY_OUTBOUND_OTHER_STYLES_H_
#define TALLY_OUTBOUND_OTHER_STYLES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "fido/address.h"
#include "results/health.h"
#include "results/link_table.h"
#include "platform/env.h"

namespace outbound {

struct BsoRoot {
  std::string path;
  std::uint16_t default_zone = 0;  // 0: the zone of the node's own address
};

struct OutboundStyles {
  std::vector<BsoRoot> bso_roots;
  std::vector<std::string> aso_dirs;
  std::vector<std::string> long_box_dirs;

  bool empty() const { return bso_roots.empty() && aso_dirs.empty() && long_box_dirs.empty(); }
};

// Scans every outbound that `styles` names into `table`, in the order
// BinkleyTerm-style roots, Amiga-style directories, long boxes. A zone
// directory that two roots lead to is scanned once. Ends the run as the
// scans do. With `health`, what flow files name goes there as
// AccountOutFile says, and what the lists of long boxes name as
// ScanLongBoxes says.
void ScanOtherStyles(platform::Env& env, const OutboundStyles& styles, const fido::FidoAddress& own,
                     results::LinkTable& table, results::Health* health = nullptr);

}  // namespace outbound

#endif  // TALLY_OUTBOUND_OTHER_STYLES_H_
