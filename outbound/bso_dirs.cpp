#include "outbound/bso_dirs.h"

#include <iterator>
#include <memory>
#include <optional>
#include <span>

#include "common/civil_date.h"
#include "common/endian.h"
#include "common/text.h"
#include "outbound/style_names.h"

namespace outbound {

namespace {

constexpr std::uint8_t kDirsMask = platform::kAttrDirectory | platform::kListNamesOnly;

bool IsListedDir(const platform::DirEntry& entry) { return (entry.attributes & platform::kAttrDirectory) != 0; }

// The point directory that `entry` of zone directory `zone_dir` names
// ("NNNNnnnn.PNT"), if it is one.
std::optional<BsoDir> PointDir(const BsoDir& zone_dir, const platform::DirEntry& entry) {
  std::uint32_t net_node;
  std::string_view ext;
  if (!IsListedDir(entry) || !SplitHexFileName(entry.name, &net_node, &ext) || !common::EqualsIgnoreCase(ext, "PNT")) {
    return std::nullopt;
  }
  return BsoDir{zone_dir.path + entry.name + "\\", zone_dir.zone, zone_dir.zone_used,
                fido::FidoAddress{zone_dir.zone, static_cast<std::uint16_t>(net_node >> 16),
                                  static_cast<std::uint16_t>(net_node & 0xFFFF), 0}};
}

// The point directories of the zone directory `zone_dir`, after it.
void AddPointDirs(platform::Env& env, const BsoDir& zone_dir, ScannedDirs& seen, std::vector<BsoDir>& dirs) {
  platform::ForEachEntry(env, zone_dir.path + "*.PNT", kDirsMask, [&](const platform::DirEntry& entry) {
    std::optional<BsoDir> dir = PointDir(zone_dir, entry);
    if (dir && seen.insert(DirIdKey(env, dir->path)).second) dirs.push_back(std::move(*dir));
    return true;
  });
}

// The root `root` (zone `default_zone`) and its siblings "<root>.EXT"
// whose extension is a hex number, the root first.
std::vector<BsoDir> ZoneDirs(platform::Env& env, std::string_view root, std::uint16_t default_zone) {
  std::string base(root);
  while (base.size() > 1 && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  const std::size_t sep = base.find_last_of("\\/:");
  const std::string parent = sep == std::string::npos ? "" : base.substr(0, sep + 1);
  const std::string last = base.substr(parent.size());

  std::vector<BsoDir> zones = {{base + "\\", default_zone, true, std::nullopt}};
  platform::ForEachEntry(env, parent + last + ".*", kDirsMask, [&](const platform::DirEntry& entry) {
    const std::string_view name = entry.name;
    std::uint32_t zone;
    if (!IsListedDir(entry) || name.size() < last.size() + 2 || name.size() > last.size() + 5 ||
        name[last.size()] != '.' || !common::EqualsIgnoreCase(std::string_view(name.data(), last.size()), last)) {
      return true;
    }
    const std::string_view ext(name.data() + last.size() + 1, name.size() - last.size() - 1);
    if (!ParseHexName(ext, &zone)) return true;
    const bool used = ext.size() == 3 && zone != 0 && zone != default_zone;
    zones.push_back({parent + entry.name + "\\", static_cast<std::uint16_t>(zone), used, std::nullopt});
    return true;
  });
  return zones;
}

}  // namespace

bool SplitHexFileName(std::string_view name, std::uint32_t* number, std::string_view* ext) {
  if (name.size() != 12 || name[8] != '.') return false;
  if (!ParseHexName(std::string_view(name.data(), 8), number)) return false;
  *ext = std::string_view(name.data() + 9, name.size() - 9);
  return true;
}

std::vector<BsoDir> ListBsoDirs(platform::Env& env, std::string_view root, std::uint16_t default_zone,
                                ScannedDirs& seen) {
  std::vector<BsoDir> dirs;
  for (const BsoDir& zone : ZoneDirs(env, root, default_zone)) {
    if (!seen.insert(DirIdKey(env, zone.path)).second) continue;
    dirs.push_back(zone);
    AddPointDirs(env, zone, seen, dirs);
  }
  return dirs;
}

QueueListings::QueueListings(platform::Env& env, const std::vector<BsoRoot>& roots) : env_(env) {
  // As ListBsoDirs, but each zone directory's point directories come from
  // the one listing of it that the passes read.
  for (const BsoRoot& root : roots) {
    for (BsoDir& zone : ZoneDirs(env, root.path, root.zone)) {
      const std::string key = DirIdKey(env, zone.path);
      if (!bso_keys_.insert(key).second) continue;
      const Listed& listed = List(zone.path, key);
      const BsoDir& zone_dir = bso_dirs_.emplace_back(std::move(zone));
      std::vector<BsoDir> points;
      for (const platform::DirEntry& entry : listed.dirs) {
        std::optional<BsoDir> dir = PointDir(zone_dir, entry);
        if (dir && bso_keys_.insert(DirIdKey(env, dir->path)).second) points.push_back(std::move(*dir));
      }
      bso_dirs_.insert(bso_dirs_.end(), std::make_move_iterator(points.begin()), std::make_move_iterator(points.end()));
    }
  }
}

const QueueListings::Listed& QueueListings::List(const std::string& dir, const std::string& key) {
  const auto [it, added] = listed_.try_emplace(key);
  if (added) {
    Listed& listed = it->second;
    platform::ForEachEntry(env_, dir + "*.*", platform::kAllFiles | platform::kAttrDirectory | platform::kListNamesOnly,
                           [&listed](const platform::DirEntry& entry) {
                             if (!IsListedDir(entry)) {
                               listed.files.push_back(entry);
                             } else if ((entry.attributes & (platform::kAttrHidden | platform::kAttrSystem)) == 0) {
                               // As a listing of directories alone gives them.
                               listed.dirs.push_back(entry);
                             }
                             return true;
                           });
  }
  return it->second;
}

NameTable::NameTable(bool ignore_case, std::size_t expected) : ignore_case_(ignore_case) {
  std::size_t size = 16;
  while (size < 2 * expected) size *= 2;
  slots_.resize(size);
}

NameTable::Key NameTable::KeyOf(std::string_view name) const {
  // Whole words read where the name is long enough (the tail of a name of
  // 9 to 15 bytes from a word that ends with it, its bytes before the
  // 9th shifted out): this runs twice for every bundle of a large outbound.
  const auto word = [](const std::uint8_t* at) {
    return common::DecodeFixed32(at) | std::uint64_t{common::DecodeFixed32(at + 4)} << 32;
  };
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
  const std::size_t n = name.size();
  Key key;
  key.size = n;
  if (n >= 16) {
    key.head = word(bytes);
    key.tail = word(bytes + 8);
  } else if (n >= 8) {
    key.head = word(bytes);
    key.tail = n == 8 ? 0 : word(bytes + n - 8) >> (8 * (16 - n));
  } else {
    for (std::size_t i = 0; i < n; ++i) key.head |= std::uint64_t{bytes[i]} << (8 * i);
  }
  if (ignore_case_) {
    key.head = common::LowerAsciiWord(key.head);
    key.tail = common::LowerAsciiWord(key.tail);
  }
  return key;
}

std::size_t NameTable::Hash(const Key& key) {
  std::uint64_t h = key.head * 0x9E3779B97F4A7C15ULL ^ key.tail * 0xC2B2AE3D27D4EB4FULL ^ key.size;
  // The low bits pick the slot: mix the high ones into them.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return static_cast<std::size_t>(h);
}

bool NameTable::Same(const Slot& slot, const Key& key, std::string_view name) const {
  if (slot.key.head != key.head || slot.key.tail != key.tail || slot.key.size != key.size) return false;
  if (key.size <= 16) return true;
  const std::string_view held(slot.data, slot.key.size);
  return ignore_case_ ? common::EqualsIgnoreCase(held, name) : held == name;
}

void NameTable::Add(std::string_view name, std::uint64_t value) {
  if (2 * (used_ + 1) > slots_.size()) Grow();
  const Key key = KeyOf(name);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.data == nullptr) {
      slot = {name.data() != nullptr ? name.data() : "", key, value};
      ++used_;
      return;
    }
    if (Same(slot, key, name)) return;
  }
}

const std::uint64_t* NameTable::Find(std::string_view name) const {
  const Key key = KeyOf(name);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.data == nullptr) return nullptr;
    if (Same(slot, key, name)) return &slot.value;
  }
}

void NameTable::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  used_ = 0;
  for (const Slot& slot : old) {
    if (slot.data != nullptr) Add(std::string_view(slot.data, slot.key.size), slot.value);
  }
}

bool Described(platform::Env& env, const std::string& dir, const platform::DirEntry& entry, platform::DirEntry* out) {
  if (entry.described) {
    *out = entry;
    return true;
  }
  return env.FindFile(dir + entry.name, out).ok();
}

bool ReadFileHead(platform::Env& env, const std::string& path, std::size_t limit, std::string* text) {
  std::unique_ptr<platform::File> file;
  if (!env.OpenRead(path, &file).ok()) return false;
  std::vector<std::uint8_t> buf(limit);
  std::size_t have = 0;
  while (have < buf.size()) {
    std::size_t done = 0;
    if (!file->Read(std::span(buf).subspan(have), &done).ok()) return false;
    if (done == 0) break;
    have += done;
  }
  text->assign(reinterpret_cast<const char*>(buf.data()), have);
  return true;
}

std::int64_t LocalClockSeconds(const platform::LocalTime& t) {
  const std::int64_t days = common::DaysFromCivil(t.year, t.month, t.day);
  return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

platform::LocalTime LocalTimeOfSeconds(std::int64_t seconds) {
  const auto [days, rest] = common::SplitDaySeconds(seconds);
  const common::CivilDate date = common::CivilFromDays(days);
  platform::LocalTime t;
  t.year = static_cast<int>(date.year);
  t.month = date.month;
  t.day = date.day;
  t.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  t.hour = rest / 3600;
  t.minute = rest / 60 % 60;
  t.second = rest % 60;
  return t;
}

std::int64_t AgeSeconds(const platform::LocalTime& then, const platform::LocalTime& now) {
  const std::int64_t age = LocalClockSeconds(now) - LocalClockSeconds(then);
  return age > 0 ? age : 0;
}

}  // namespace outbound
