#include "outbound/other_styles.h"

#include <array>
#include <cstdlib>

#include "common/text.h"
#include "outbound/aso_scan.h"
#include "outbound/bso_scan.h"
#include "outbound/long_boxes.h"

namespace outbound {

namespace {

void ScanBso(StyleScan& s, const OutboundDir& dir) {
  ScanBsoRoot(s.env, dir.path, dir.default_zone != 0 ? dir.default_zone : s.own.Zone, s.table, s.scanned, s.health);
}
void ScanAso(StyleScan& s, const OutboundDir& dir) { ScanAsoDir(s.env, dir.path, s.table, s.health); }
void ScanLong(StyleScan& s, const OutboundDir& dir) { ScanLongBoxes(s.env, dir.path, s.table, s.health); }

constexpr std::array<OutboundStyle, 3> kStyles = {{
    {"Outbound", true, ScanBso},
    {"AmigaOutbound", false, ScanAso},
    {"LongBoxes", false, ScanLong},
}};

std::size_t RowOf(std::string_view key) {
  for (std::size_t i = 0; i < kStyles.size(); ++i) {
    if (common::EqualsIgnoreCase(kStyles[i].key, key)) return i;
  }
  std::abort();  // a key that no row carries is a fault of the program
}

}  // namespace

std::span<const OutboundStyle> OutboundStyleTable() { return kStyles; }

OutboundStyles::OutboundStyles() : dirs_(kStyles.size()) {}

void OutboundStyles::Add(std::string_view key, OutboundDir dir) { dirs_[RowOf(key)].push_back(std::move(dir)); }

const std::vector<OutboundDir>& OutboundStyles::Dirs(std::string_view key) const { return dirs_[RowOf(key)]; }

bool OutboundStyles::empty() const {
  for (const std::vector<OutboundDir>& dirs : dirs_) {
    if (!dirs.empty()) return false;
  }
  return true;
}

void ScanOtherStyles(platform::Env& env, const OutboundStyles& styles, const fido::FidoAddress& own,
                     results::LinkTable& table, results::Health* health) {
  StyleScan scan{env, own, table, health};
  for (std::size_t i = 0; i < kStyles.size(); ++i) {
    for (const OutboundDir& dir : styles.dirs_[i]) kStyles[i].scan(scan, dir);
  }
}

}  // namespace outbound
