#include "platform/host_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include "common/text.h"

namespace platform {

struct HostPaths::DirCache {
  struct Names {
    std::string first;     // the first entry with this lower-cased name
    bool several = false;  // other entries differ from it only in case
  };
  std::unordered_map<std::string, Names> by_lower;
};

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = common::LowerAsciiChar(c);
  return out;
}

std::string Join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

}  // namespace

HostPaths::HostPaths(std::string base_dir, Notice notice)
    : base_dir_(base_dir.empty() ? "." : std::move(base_dir)), notice_(std::move(notice)) {}

HostPaths::~HostPaths() = default;

void HostPaths::MapDrive(char letter, std::string host_dir) {
  const char upper = static_cast<char>(common::UpperCopy(std::string(1, letter))[0]);
  if (upper < 'A' || upper > 'Z') return;
  while (host_dir.size() > 1 && host_dir.back() == '/') host_dir.pop_back();
  // A relative directory starts where relative paths do.
  if (!host_dir.empty() && host_dir[0] != '/' && base_dir_ != ".") host_dir = base_dir_ + "/" + host_dir;
  drives_[upper - 'A'] = std::move(host_dir);
  resolved_dirs_.clear();
}

HostPaths::DirCache& HostPaths::CacheFor(const std::string& dir) {
  auto it = entries_.find(dir);
  if (it != entries_.end()) return *it->second;
  auto cache = std::make_unique<DirCache>();
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      auto [it, added] = cache->by_lower.try_emplace(Lower(e->d_name), DirCache::Names{e->d_name, false});
      if (!added) it->second.several = true;
    }
    ::closedir(d);
  }
  return *entries_.emplace(dir, std::move(cache)).first->second;
}

void HostPaths::Forget(const std::string& host_dir) { entries_.erase(host_dir); }

bool HostPaths::FindEntry(const std::string& dir, std::string_view name, std::string* found) {
  if (name.empty()) return false;
  if (name == "." || name == "..") {
    *found = std::string(name);
    return true;
  }
  auto cached = entries_.find(dir);
  if (cached != entries_.end()) {
    // A directory read before: its listing answers without a system call.
    // Only a name that the listing does not hold, or that it holds in
    // several letter cases, is asked of the file system as written, so
    // that a file made since the listing was read is still found.
    auto it = cached->second->by_lower.find(Lower(name));
    if (it != cached->second->by_lower.end() && (it->second.first == name || !it->second.several)) {
      *found = it->second.first;
      return true;
    }
    if (Exists(Join(dir, name))) {
      *found = std::string(name);
      return true;
    }
    if (it == cached->second->by_lower.end()) return false;
    *found = it->second.first;
    return true;
  }
  if (Exists(Join(dir, name))) {
    *found = std::string(name);
    return true;
  }
  DirCache& cache = CacheFor(dir);
  auto it = cache.by_lower.find(Lower(name));
  if (it == cache.by_lower.end()) return false;
  *found = it->second.first;
  return true;
}

Status HostPaths::ResolveDir(std::string_view dos_path, std::string* host_dir, std::string* last) {
  std::string path(dos_path);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  std::string root;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    const int drive = common::UpperCopy(path.substr(0, 1))[0] - 'A';
    if (drives_[drive].empty()) {
      if (!noticed_[drive]) {
        noticed_[drive] = true;
        const char letter = static_cast<char>('A' + drive);
        notice_(std::string("Drive ") + letter + ": is not mapped; add a Drive" + letter + " line to tally.ctl.");
      }
      return Status::Error(Code::kPathNotFound, "drive not mapped: " + std::string(dos_path));
    }
    root = drives_[drive];
    path.erase(0, 2);
    if (!path.empty() && path[0] == '/') path.erase(0, 1);
  } else if (!path.empty() && path[0] == '/') {
    root = "/";
    path.erase(0, 1);
  } else {
    root = base_dir_;
  }
  const std::size_t slash = path.rfind('/');
  *last = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string dir_part = slash == std::string::npos ? std::string() : path.substr(0, slash);

  const std::string key = root + '\0' + dir_part;
  if (auto it = resolved_dirs_.find(key); it != resolved_dirs_.end()) {
    *host_dir = it->second;
    return Status::Ok();
  }
  std::string dir = root;
  std::size_t pos = 0;
  while (pos <= dir_part.size() && !dir_part.empty()) {
    std::size_t next = dir_part.find('/', pos);
    if (next == std::string::npos) next = dir_part.size();
    const std::string_view component(dir_part.data() + pos, next - pos);
    if (!component.empty()) {
      std::string found;
      if (!FindEntry(dir, component, &found)) {
        return Status::Error(Code::kPathNotFound, "no directory " + std::string(component) + " in " + dir);
      }
      dir = Join(dir, found);
    }
    pos = next + 1;
  }
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Status::Error(Code::kPathNotFound, "not a directory: " + dir);
  }
  resolved_dirs_.emplace(key, dir);
  *host_dir = dir;
  return Status::Ok();
}

Status HostPaths::ResolveFile(std::string_view dos_path, std::string* host_path, bool* exists) {
  std::string dir, last;
  Status s = ResolveDir(dos_path, &dir, &last);
  if (!s.ok()) return s;
  std::string found;
  *exists = FindEntry(dir, last, &found);
  *host_path = Join(dir, *exists ? found : last);
  return Status::Ok();
}

}  // namespace platform
