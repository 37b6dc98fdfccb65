#include "outbound/orphan_bundles.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/dos_path.h"
#include "common/text.h"
#include "outbound/bso_scan.h"
#include "outbound/names.h"

namespace outbound {

namespace {

// One host directory and what its spellings named.
struct HostDir {
  std::string dir;  // the first spelling
  bool counted = false;
  std::set<std::string> names;
};

}  // namespace

void NoteNamedFile(results::Health& health, std::string_view path, std::string_view found_name, bool counted) {
  const std::string_view dir = common::DirOf(path);
  results::NamedDir& named = health.named_dirs[DirKey(dir)];
  if (named.dir.empty()) named.dir = dir;
  named.counted = named.counted || counted;
  named.names.insert(common::UpperCopy(found_name));
  // Only a mailer that ignores letter case finds such a file; one that
  // reads drive letters does so anyway.
  const auto last = [](std::string_view p) { return p.substr(p.find_last_of("\\/:") + 1); };
  const std::string_view written = last(path);
  const std::string_view stored = last(found_name);
  if (written != stored && common::EqualsIgnoreCase(written, stored) && !(path.size() >= 2 && path[1] == ':')) {
    health.case_only_names.emplace_back(path);
  }
}

void FindOrphanBundles(platform::Env& env, results::Health& health) {
  // Spellings of one directory ("C:\OUT\", "c:/out/", a relative path)
  // meet at its host path.
  std::map<std::string, HostDir> by_host;
  for (const auto& [key, named] : health.named_dirs) {
    std::string host = named.dir.empty() ? std::string() : env.HostPathText(named.dir);
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    HostDir& dir = by_host[host];
    if (dir.dir.empty()) dir.dir = named.dir;
    dir.counted = dir.counted || named.counted;
    dir.names.insert(named.names.begin(), named.names.end());
  }
  constexpr std::uint8_t kMask = platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem |
                                 platform::kAttrArchive | platform::kListNamesOnly;
  for (const auto& host_and_dir : by_host) {
    const HostDir& dir = host_and_dir.second;  // a plain reference: lambdas may capture it everywhere
    if (!dir.counted) continue;
    // One pattern per day code: the host then looks closer only at the
    // names of bundles, not at every file of a large outbound.
    std::vector<std::string> unnamed;
    for (const std::string_view day : kArcMailDayCodes) {
      platform::ForEachEntry(env, dir.dir + "*." + std::string(day) + "*", kMask, [&](const platform::DirEntry& entry) {
        if (!(entry.attributes & platform::kAttrDirectory) && IsArcMailName(entry.name) &&
            dir.names.count(common::UpperCopy(entry.name)) == 0) {
          unnamed.push_back(entry.name);
        }
        return true;
      });
    }
    // Size and date only for the few files that matter.
    for (const std::string& name : unnamed) {
      platform::DirEntry entry;
      if (!platform::FindFirstFile(env, dir.dir + name, &entry).ok()) continue;
      health.orphan_bundles.push_back({dir.dir + entry.name, entry.size, entry.written});
    }
  }
  std::sort(health.orphan_bundles.begin(), health.orphan_bundles.end(),
            [](const results::OrphanBundle& a, const results::OrphanBundle& b) { return a.path < b.path; });
}

}  // namespace outbound
