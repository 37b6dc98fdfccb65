#include "outbound/orphan_bundles.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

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
  std::unordered_set<std::string> names;
};

}  // namespace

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
    // One listing of names: the host looks closer only at the few that
    // turn out to be orphans.
    std::vector<std::string> unnamed;
    std::string upper;
    platform::ForEachEntry(env, dir.dir + "*.*", kMask, [&](const platform::DirEntry& entry) {
      if (entry.attributes & platform::kAttrDirectory || !IsArcMailName(entry.name)) return true;
      upper.assign(entry.name);
      common::UpStr(upper);
      if (!dir.names.contains(upper)) unnamed.push_back(entry.name);
      return true;
    });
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
