#include "outbound/orphan_bundles.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos_path.h"
#include "common/text.h"
#include "outbound/bso_dirs.h"
#include "outbound/bso_scan.h"
#include "outbound/names.h"

namespace outbound {

namespace {

// One host directory and what its spellings named.
struct HostDir {
  std::string dir;  // the first spelling
  bool counted = false;
  std::vector<const results::NamedDir*> named;  // its spellings
};

}  // namespace

void FindOrphanBundles(platform::Env& env, results::Health& health) {
  QueueListings listings(env, {});
  FindOrphanBundles(env, health, listings);
}

void FindOrphanBundles(platform::Env& env, results::Health& health, QueueListings& listings) {
  // Spellings of one directory ("C:\OUT\", "c:/out/", a relative path)
  // meet at its host path.
  std::map<std::string, HostDir> by_host;
  for (const auto& [key, named] : health.named_dirs) {
    std::string host = named.dir.empty() ? std::string() : env.HostPathText(named.dir);
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    HostDir& dir = by_host[host];
    if (dir.dir.empty()) dir.dir = named.dir;
    dir.counted = dir.counted || named.counted;
    dir.named.push_back(&named);
  }
  for (const auto& host_and_dir : by_host) {
    const HostDir& dir = host_and_dir.second;  // a plain reference: lambdas may capture it everywhere
    if (!dir.counted) continue;
    // The names point into health.named_dirs, which stays as it is.
    std::size_t count = 0;
    for (const results::NamedDir* named : dir.named) count += named->names.size() + named->sized.size();
    NameTable names(/*ignore_case=*/true, count);
    for (const results::NamedDir* named : dir.named) {
      for (const std::string& name : named->names) names.Add(name, 0);
      for (const auto& bundle : named->sized) names.Add(bundle.first, 0);
    }
    // One listing of names, shared with the other passes: the host looks
    // closer only at the few that turn out to be orphans.
    std::vector<std::string> unnamed;
    for (const platform::DirEntry& entry : listings.Entries(dir.dir)) {
      if (IsArcMailName(entry.name) && names.Find(entry.name) == nullptr) unnamed.push_back(entry.name);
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
