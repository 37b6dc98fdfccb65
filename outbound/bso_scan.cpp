#include "outbound/bso_scan.h"

#include <utility>
#include <vector>

#include "common/text.h"
#include "outbound/out_files.h"
#include "outbound/style_names.h"

namespace outbound {

namespace {

constexpr std::uint8_t kDirMask = kOutFileMask | platform::kAttrDirectory;
constexpr std::uint8_t kZoneDirMask = kOutNamesMask | platform::kAttrDirectory;

bool IsDir(const platform::DirEntry& entry) { return (entry.attributes & platform::kAttrDirectory) != 0; }

// The extension of a name shaped "NNNNnnnn.EXT"; empty for any other.
std::string_view HexNameExt(std::string_view name) {
  if (name.size() != 12 || name[8] != '.') return {};
  return name.substr(9);
}

// The files of the points of `node` in point directory `dir` (ends with a
// separator). A point directory that went away since the listing holds
// nothing.
void ScanPointDir(platform::Env& env, const std::string& dir, fido::FidoAddress node, results::LinkTable& table,
                  results::HealthSink& health) {
  const platform::Status s = platform::ForEachEntry(env, dir + "*.*", kOutNamesMask, [&](const platform::DirEntry& entry) {
    // The extension first: most files of an outbound are bundles, and
    // their names need no parsing.
    const OutFileKind kind = ClassifyOutExt(HexNameExt(entry.name));
    std::uint32_t point;
    if (kind == OutFileKind::kOther || !ParseHexName(std::string_view(entry.name).substr(0, 8), &point) ||
        point > 0xFFFF) {
      return true;
    }
    fido::FidoAddress address = node;
    address.Point = static_cast<std::uint16_t>(point);
    AccountOutFile(env, dir + entry.name, entry, kind, address, table, health);
    return true;
  });
  if (!s.ok() && !NothingThere(s.code)) ScanError(dir, s);
}

// The files of zone `zone` in directory `dir` (ends with a separator).
// `must_exist`: the root itself, whose absence is an error.
void ScanZoneDir(platform::Env& env, const std::string& dir, std::uint16_t zone, bool must_exist,
                 results::LinkTable& table, results::HealthSink& health) {
  const platform::Status s = platform::ForEachEntry(env, dir + "*.*", kZoneDirMask, [&](const platform::DirEntry& entry) {
    // The extension first: most files of an outbound are bundles, and
    // their names need no parsing.
    const std::string_view ext = HexNameExt(entry.name);
    const bool point_dir = IsDir(entry);
    const OutFileKind kind = point_dir ? OutFileKind::kOther : ClassifyOutExt(ext);
    if (point_dir ? !common::EqualsIgnoreCase(ext, "PNT") : kind == OutFileKind::kOther) return true;
    std::uint32_t net_node;
    if (!ParseHexName(std::string_view(entry.name).substr(0, 8), &net_node)) return true;
    const fido::FidoAddress address = {zone, static_cast<std::uint16_t>(net_node >> 16),
                                       static_cast<std::uint16_t>(net_node & 0xFFFF), 0};
    if (point_dir) {
      ScanPointDir(env, dir + entry.name + "\\", address, table, health);
    } else {
      AccountOutFile(env, dir + entry.name, entry, kind, address, table, health);
    }
    return true;
  });
  if (s.ok() || s.code == platform::Code::kNoMatch) return;
  if (must_exist || !NothingThere(s.code)) ScanError(dir, s);
}

}  // namespace

std::string DirKey(std::string_view dir) {
  std::string key = common::UpperCopy(dir);
  for (char& c : key) {
    if (c == '/') c = '\\';
  }
  return key;
}

std::string DirIdKey(platform::Env& env, std::string_view dir) {
  std::string id;
  if (env.DirectoryId(dir, &id).ok()) return "#" + id;
  return DirKey(dir);
}

void ScanBsoRoot(platform::Env& env, std::string_view root, std::uint16_t default_zone, results::LinkTable& table,
                 ScannedDirs& scanned, results::HealthSink& health) {
  // The root without its trailing separators, split into its parent
  // (with separator, maybe empty) and its last component.
  std::string base(root);
  while (base.size() > 1 && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  const std::size_t sep = base.find_last_of("\\/:");
  const std::string parent = sep == std::string::npos ? "" : base.substr(0, sep + 1);
  const std::string last = base.substr(parent.size());

  // Each zone directory once, the root first.
  std::vector<std::pair<std::string, std::uint16_t>> zones = {{base + "\\", default_zone}};
  const platform::Status s =
      platform::ForEachEntry(env, parent + last + ".*", kDirMask, [&](const platform::DirEntry& entry) {
        const std::string_view name = entry.name;
        std::uint32_t zone;
        if (!IsDir(entry) || name.size() != last.size() + 4 || name[last.size()] != '.' ||
            !common::EqualsIgnoreCase(name.substr(0, last.size()), last) ||
            !ParseHexName(name.substr(last.size() + 1), &zone) || zone == 0) {
          return true;
        }
        zones.emplace_back(parent + entry.name + "\\", static_cast<std::uint16_t>(zone));
        return true;
      });
  if (!s.ok() && !NothingThere(s.code)) ScanError(base, s);
  for (const auto& [dir, zone] : zones) {
    if (!scanned.insert(DirIdKey(env, dir)).second) continue;
    ScanZoneDir(env, dir, zone, &dir == &zones.front().first, table, health);
  }
}

}  // namespace outbound
