#include "outbound/outbound_lint.h"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <utility>

#include "common/dos_path.h"
#include "common/endian.h"
#include "common/text.h"
#include "outbound/bso_dirs.h"
#include "outbound/names.h"
#include "outbound/out_files.h"
#include "outbound/style_names.h"

namespace outbound {

namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::size_t kPacketHeaderSize = 58;
constexpr std::size_t kTicReadLimit = 64 * 1024;

// Offsets in a packet header.
constexpr std::size_t kPacketTypeOffset = 0x12;     // 2
constexpr std::size_t kDestZoneOffset = 0x24;       // FTS-0001
constexpr std::size_t kCapWordCopyOffset = 0x28;    // type 2+: byte-swapped copy
constexpr std::size_t kCapWordOffset = 0x2C;        // type 2+
constexpr std::size_t kDestZone2PlusOffset = 0x30;  // type 2+

bool EndsWithIgnoreCase(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() && common::EqualsIgnoreCase(name.substr(name.size() - suffix.size()), suffix);
}

bool IsTemporaryName(std::string_view name) {
  if (common::EqualsIgnoreCase(name, kBoxListName)) return false;
  return EndsWithIgnoreCase(name, ".pkttmp") || EndsWithIgnoreCase(name, ".tmp") || EndsWithIgnoreCase(name, ".$$$");
}

// The first word after `keyword` on a line of a ".tic" file ("File x.zip").
bool TicValue(std::string_view line, std::string_view keyword, std::string_view* value) {
  if (line.size() <= keyword.size() || !common::EqualsIgnoreCase(line.substr(0, keyword.size()), keyword) ||
      (line[keyword.size()] != ' ' && line[keyword.size()] != '\t')) {
    return false;
  }
  line.remove_prefix(keyword.size());
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  const std::size_t end = line.find_first_of(" \t\r");
  *value = line.substr(0, end);
  return !value->empty();
}

class Linter {
 public:
  Linter(platform::Env& env, const LintInput& in) : env_(env), in_(in), now_(env.Now()) {}

  // A BinkleyTerm-style directory from its names-only listing `entries`.
  // Only what a check needs is looked up: bundles whose size `sized` does
  // not tell (the sizes the scan took, by host name), temporaries, flow
  // files; packets are opened for their header, which also tells whether
  // they are long enough to have one.
  void Bso(const BsoDir& dir, const std::vector<platform::DirEntry>& entries,
           const NameTable& sized) {
    platform::DirEntry described;
    for (const platform::DirEntry& listed : entries) {
      if (IsArcMailName(listed.name)) {
        if (!listed.described) {
          if (const std::uint64_t* known = sized.Find(listed.name); known != nullptr) {
            if (*known == 0) Add(results::LintCode::kEmptyBundle, dir.path + listed.name, std::nullopt);
            continue;
          }
        }
        if (Described(env_, dir.path, listed, &described)) Common(dir.path, described, std::nullopt);
        continue;  // no bundle is a packet or a flow file
      }
      if (IsTemporaryName(listed.name)) {
        if (!Described(env_, dir.path, listed, &described)) continue;
        Common(dir.path, described, std::nullopt);
      } else if (EndsWithIgnoreCase(listed.name, ".tic")) {
        Tic(dir.path, listed);
      }
      std::uint32_t number;
      std::string_view ext;
      if (!SplitHexFileName(listed.name, &number, &ext)) continue;
      const OutFileKind kind = ClassifyOutExt(ext);
      if (kind != OutFileKind::kNetMail && kind != OutFileKind::kFlow) continue;
      const std::string path = dir.path + listed.name;
      std::optional<fido::FidoAddress> link;
      if (dir.node) {
        link = *dir.node;
        if (number == 0 || number > 0xFFFF) {
          Add(results::LintCode::kNoSuchPoint, path, link);
          continue;
        }
        link->Point = static_cast<std::uint16_t>(number);
      } else {
        link = fido::FidoAddress{dir.zone, static_cast<std::uint16_t>(number >> 16),
                                 static_cast<std::uint16_t>(number & 0xFFFF), 0};
      }
      if (!dir.zone_used) {
        Add(results::LintCode::kWrongZone, path, dir.zone != 0 ? link : std::nullopt);
        continue;
      }
      if (kind == OutFileKind::kNetMail) {
        // A file shorter than a header reads short and tells no zone.
        std::string header;
        if (ReadFileHead(env_, path, kPacketHeaderSize, &header)) {
          const std::uint16_t zone = PacketDestZone(header);
          if (zone != 0 && zone != dir.zone) Add(results::LintCode::kWrongZone, path, link);
        }
        continue;
      }
      if (!Described(env_, dir.path, listed, &described)) continue;
      if (described.size == 0 && AgeSeconds(described.written, now_) >= std::int64_t{AlertDays(*link)} * kDay) {
        Add(results::LintCode::kOldEmptyPoll, path, link);
      }
    }
  }

  // A directory of another style: every check but those of BinkleyTerm-
  // style names.
  void Other(const std::string& dir) {
    platform::ForEachEntry(env_, dir + "*.*", platform::kAllFiles, [&](const platform::DirEntry& entry) {
      Common(dir, entry, std::nullopt);
      return true;
    });
  }

  // A directory that bundles are sent from, which may hold tens of
  // thousands of them: listed by name, and only temporaries looked up. Its
  // bundles are not sized again (the scan sized those it counted).
  void SentFrom(const std::string& dir, const std::vector<platform::DirEntry>& entries) {
    platform::DirEntry described;
    for (const platform::DirEntry& listed : entries) {
      if (IsArcMailName(listed.name)) continue;
      if (!IsTemporaryName(listed.name) && !EndsWithIgnoreCase(listed.name, ".tic")) continue;
      if (!Described(env_, dir, listed, &described)) continue;
      Common(dir, described, std::nullopt);
    }
  }

  void Add(results::LintCode code, std::string path, std::optional<fido::FidoAddress> link) {
    findings_.push_back({code, std::move(path), link});
  }

  // Sorted, and a file named twice (a path in two flow files) once.
  std::vector<results::LintFinding> Take() {
    const auto key = [](const results::LintFinding& f) { return std::tie(f.code, f.path, f.link); };
    std::sort(findings_.begin(), findings_.end(), [&key](const auto& a, const auto& b) { return key(a) < key(b); });
    findings_.erase(std::unique(findings_.begin(), findings_.end(),
                                [&key](const auto& a, const auto& b) { return key(a) == key(b); }),
                    findings_.end());
    return std::move(findings_);
  }

 private:
  int AlertDays(const fido::FidoAddress& link) const {
    if (in_.link_alert_days == nullptr) return in_.alert_days;
    const auto own = in_.link_alert_days->find(link);
    return own != in_.link_alert_days->end() ? own->second : in_.alert_days;
  }

  // What any outbound directory may hold that no mailer sends.
  void Common(const std::string& dir, const platform::DirEntry& entry, std::optional<fido::FidoAddress> link) {
    if (IsArcMailName(entry.name) && entry.size == 0) {
      Add(results::LintCode::kEmptyBundle, dir + entry.name, link);
    } else if (IsTemporaryName(entry.name)) {
      if (AgeSeconds(entry.written, now_) > kDay) Add(results::LintCode::kOldTemporary, dir + entry.name, link);
    } else if (EndsWithIgnoreCase(entry.name, ".tic")) {
      Tic(dir, entry);
    }
  }

  // A ".tic" file whose "File" is not in its directory. A name with a
  // directory in it is not looked up: the file travels beside its ".tic".
  void Tic(const std::string& dir, const platform::DirEntry& entry) {
    std::string text;
    if (!ReadFileHead(env_, dir + entry.name, kTicReadLimit, &text)) return;
    std::string_view file;
    std::optional<fido::FidoAddress> to;
    std::string_view rest = text;
    while (!rest.empty()) {
      const std::size_t newline = rest.find('\n');
      const std::string_view line = rest.substr(0, newline);
      rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
      std::string_view value;
      if (file.empty() && TicValue(line, "File", &value)) file = value;
      if (!to && TicValue(line, "To", &value)) {
        fido::FidoAddress address;
        if (fido::ParseAddress(value, &address) || fido::ParseAddress(std::string(value) + ".0", &address)) {
          to = address;
        }
      }
    }
    if (file.empty() || file.find_first_of("\\/:") != std::string_view::npos) return;
    platform::DirEntry found;
    const platform::Status s = env_.FindFile(dir + std::string(file), &found);
    if (s.code == platform::Code::kFileNotFound) Add(results::LintCode::kTicFileGone, dir + entry.name, to);
  }

  platform::Env& env_;
  const LintInput& in_;
  const platform::LocalTime now_;
  std::vector<results::LintFinding> findings_;
};

}  // namespace

std::uint16_t PacketDestZone(std::string_view header) {
  if (header.size() < kPacketHeaderSize) return 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(header.data());
  // Anything but a type 2 packet tells nothing.
  if (common::DecodeFixed16(bytes + kPacketTypeOffset) != 2) return 0;
  const std::uint16_t zone = common::DecodeFixed16(bytes + kDestZoneOffset);
  if (zone != 0) return zone;
  const std::uint16_t cap = common::DecodeFixed16(bytes + kCapWordOffset);
  const std::uint16_t copy = common::DecodeFixed16(bytes + kCapWordCopyOffset);
  const bool type2plus = (cap & 1) != 0 && copy == static_cast<std::uint16_t>((cap >> 8) | (cap << 8));
  return type2plus ? common::DecodeFixed16(bytes + kDestZone2PlusOffset) : 0;
}

std::vector<results::LintFinding> LintOutbound(platform::Env& env, const LintInput& in, const results::Health& health) {
  QueueListings listings(env, in.bso_roots);
  return LintOutbound(env, in, health, listings);
}

std::vector<results::LintFinding> LintOutbound(platform::Env& env, const LintInput& in, const results::Health& health,
                                               QueueListings& listings) {
  Linter linter(env, in);
  // The directories that sent files come from, by DirIdKey: those of the
  // BinkleyTerm-style outbound among them tell the sizes of the bundles
  // that flow files name.
  std::vector<std::pair<std::string, const results::NamedDir*>> named;
  for (const auto& entry : health.named_dirs) named.emplace_back(DirIdKey(env, entry.second.dir), &entry.second);
  ScannedDirs seen = listings.bso_keys();
  for (const BsoDir& dir : listings.bso_dirs()) {
    const std::string key = DirIdKey(env, dir.path);
    std::size_t count = 0;
    for (const auto& [named_key, named_dir] : named) count += named_key == key ? named_dir->sized.size() : 0;
    NameTable sized(/*ignore_case=*/false, count);
    for (const auto& [named_key, named_dir] : named) {
      if (named_key != key) continue;
      for (const auto& [name, size] : named_dir->sized) sized.Add(name, size);
    }
    linter.Bso(dir, listings.Entries(dir.path, key), sized);
  }
  for (const std::string& dir : in.other_dirs) {
    const std::string with_separator = common::WithSeparator(dir);
    if (seen.insert(DirIdKey(env, with_separator)).second) linter.Other(with_separator);
  }
  // Of the directories that sent files come from, those that bundles come
  // from: an outbound, not a file area whose temporaries are its own.
  for (const auto& [key, named_dir] : named) {
    const std::vector<std::string>& names = named_dir->names;
    if (named_dir->sized.empty() &&
        std::none_of(names.begin(), names.end(), [](const std::string& n) { return IsArcMailName(n); })) {
      continue;
    }
    if (seen.insert(key).second) linter.SentFrom(named_dir->dir, listings.Entries(named_dir->dir, key));
  }
  if (in.case_sensitive_host) {
    for (const std::string& path : health.case_only_names) linter.Add(results::LintCode::kCaseOnlyName, path, std::nullopt);
  }
  for (const results::OrphanBundle& orphan : health.orphan_bundles) {
    linter.Add(results::LintCode::kOrphanBundle, orphan.path, std::nullopt);
  }
  return linter.Take();
}

}  // namespace outbound
