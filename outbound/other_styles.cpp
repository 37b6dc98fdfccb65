#include "common/dos_path.h"
#include "outbound/other_styles.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "common/text.h"
#include "outbound/aso_scan.h"
#include "outbound/bso_scan.h"
#include "outbound/box_contents.h"
#include "outbound/file_boxes.h"
#include "outbound/long_boxes.h"
#include "outbound/out_files.h"

namespace outbound {

namespace {

// True when `dir` may be missing and is not there: it is then noted, once,
// and adds nothing.
bool MissingAllowed(StyleScan& s, const OutboundDir& dir) {
  if (!dir.may_be_missing) return false;
  std::string id;
  const platform::Status st = s.env.DirectoryId(dir.path, &id);
  if (st.code != platform::Code::kFileNotFound && st.code != platform::Code::kPathNotFound) return false;
  s.health.MissingOutbound(dir.path);
  return true;
}

// False when `dir` was scanned already for the style of `row`.
bool FirstTime(StyleScan& s, std::string_view row, const OutboundDir& dir) {
  return s.others.insert(std::string(row) + ":" + DirIdKey(s.env, dir.path)).second;
}

void ScanBso(StyleScan& s, const OutboundDir& dir) {
  if (MissingAllowed(s, dir)) return;
  ScanBsoRoot(s.env, dir.path, dir.default_zone != 0 ? dir.default_zone : s.own.Zone, s.table, s.scanned, s.health);
}
void ScanAso(StyleScan& s, const OutboundDir& dir) {
  if (MissingAllowed(s, dir) || !FirstTime(s, "AmigaOutbound", dir)) return;
  ScanAsoDir(s.env, dir.path, s.table, s.health);
}
void ScanLong(StyleScan& s, const OutboundDir& dir) {
  if (MissingAllowed(s, dir) || !FirstTime(s, "LongBoxes", dir)) return;
  ScanBoxDir(s.env, dir.path, s.table, s.health, {false, &s.boxes});
}
void ScanBoth(StyleScan& s, const OutboundDir& dir) {
  if (MissingAllowed(s, dir) || !FirstTime(s, "FileBoxes", dir)) return;
  ScanBoxDir(s.env, dir.path, s.table, s.health, {true, &s.boxes});
}
// One link's box: every file in it is the link's, whatever its name.
void ScanLinkBox(StyleScan& s, const OutboundDir& dir) {
  if (MissingAllowed(s, dir)) return;
  const std::string box = common::WithSeparator(dir.path);
  if (!s.boxes.insert(DirIdKey(s.env, box)).second) return;
  AddBoxSums(s.table, dir.link, SumBoxContents(s.env, box, s.health, dir.link));
}

constexpr std::array<OutboundStyle, 5> kStyles = {{
    {"Outbound", true, ScanBso, true},
    {"AmigaOutbound", false, ScanAso, true},
    {"LongBoxes", false, ScanLong, true},
    {"FileBoxes", false, ScanBoth, false},
    {"LinkBoxes", false, ScanLinkBox, false},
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
                     results::LinkTable& table, results::HealthSink& health) {
  StyleScan scan{env, own, table, health};
  for (std::size_t i = 0; i < kStyles.size(); ++i) {
    for (const OutboundDir& dir : styles.dirs_[i]) kStyles[i].scan(scan, dir);
  }
}

}  // namespace outbound
