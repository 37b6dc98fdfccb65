#include "outbound/other_styles.h"

#include "outbound/aso_scan.h"
#include "outbound/bso_scan.h"
#include "outbound/long_boxes.h"

namespace outbound {

void ScanOtherStyles(platform::Env& env, const OutboundStyles& styles, const fido::FidoAddress& own,
                     results::LinkTable& table, results::Health* health) {
  ScannedDirs scanned;
  for (const BsoRoot& root : styles.bso_roots) {
    ScanBsoRoot(env, root.path, root.default_zone != 0 ? root.default_zone : own.Zone, table, scanned, health);
  }
  for (const std::string& dir : styles.aso_dirs) ScanAsoDir(env, dir, table, health);
  for (const std::string& dir : styles.long_box_dirs) ScanLongBoxes(env, dir, table, health);
}

}  // namespace outbound
