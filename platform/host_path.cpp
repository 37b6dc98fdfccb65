#include "platform/host_path.h"

#include <cerrno>

#include "common/text.h"

namespace platform {

struct HostPaths::DirCache {
  struct Names {
    std::string first;     // the first entry with this lower-cased name
    bool several = false;  // other entries differ from it only in case
  };
  std::unordered_map<std::string, Names> by_lower;
  Status failure;  // why the directory could not be read; no names then
};

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = common::LowerAsciiChar(c);
  return out;
}

bool IsNotFound(Code code) { return code == Code::kFileNotFound || code == Code::kPathNotFound; }

std::string Join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

}  // namespace

HostPaths::HostPaths(std::string base_dir, Notice notice, HostFs& fs)
    : base_dir_(base_dir.empty() ? "." : std::move(base_dir)), notice_(std::move(notice)), fs_(fs) {}

HostPaths::~HostPaths() = default;

void HostPaths::MapDrive(char letter, std::string host_dir) {
  const char upper = common::UpperAsciiChar(letter);
  if (upper < 'A' || upper > 'Z') return;
  while (host_dir.size() > 1 && host_dir.back() == '/') host_dir.pop_back();
  // A relative directory starts where relative paths do.
  if (!host_dir.empty() && host_dir[0] != '/' && base_dir_ != ".") host_dir = base_dir_ + "/" + host_dir;
  drives_[upper - 'A'] = std::move(host_dir);
  resolved_dirs_.clear();
}

Status HostPaths::Exists(const std::string& path) {
  HostKind kind;
  Status s = fs_.Stat(path, &kind);
  if (IsNotFound(s.code)) return NotFoundStatus(Code::kFileNotFound, path);
  return s;
}

HostPaths::DirCache& HostPaths::CacheFor(const std::string& dir) {
  auto it = entries_.find(dir);
  if (it != entries_.end()) return *it->second;
  auto cache = std::make_unique<DirCache>();
  std::vector<std::string> names;
  const Status s = fs_.ListNames(dir, &names);
  // A directory that is gone holds no names; one that cannot be read is
  // not taken for empty.
  if (!s.ok() && !IsNotFound(s.code)) cache->failure = Status::Error(Code::kError, s.message);
  for (std::string& name : names) {
    std::string lower = Lower(name);
    auto [it, added] = cache->by_lower.try_emplace(std::move(lower), DirCache::Names{std::move(name), false});
    if (!added) it->second.several = true;
  }
  return *entries_.emplace(dir, std::move(cache)).first->second;
}

void HostPaths::Forget(const std::string& host_dir) { entries_.erase(host_dir); }

Status HostPaths::FindEntry(const std::string& dir, std::string_view name, std::string* found) {
  if (name.empty()) return NotFoundStatus(Code::kFileNotFound, Join(dir, name));
  if (name == "." || name == "..") {
    *found = std::string(name);
    return Status::Ok();
  }
  const std::string lower = Lower(name);
  auto cached = entries_.find(dir);
  DirCache* cache = cached == entries_.end() ? nullptr : cached->second.get();
  if (cache != nullptr) {
    // A directory read before: its listing answers without a system call.
    // Only a name that the listing does not hold, or that it holds in
    // several letter cases, is asked of the file system as written, so
    // that a file made since the listing was read is still found.
    auto it = cache->by_lower.find(lower);
    if (it != cache->by_lower.end() && (it->second.first == name || !it->second.several)) {
      *found = it->second.first;
      return Status::Ok();
    }
  }
  const std::string as_written = Join(dir, name);
  Status s = Exists(as_written);
  if (s.ok()) {
    *found = std::string(name);
    return s;
  }
  if (s.code != Code::kFileNotFound) return s;
  if (cache == nullptr) cache = &CacheFor(dir);
  if (!cache->failure.ok()) return cache->failure;
  auto it = cache->by_lower.find(lower);
  if (it == cache->by_lower.end()) return s;
  *found = it->second.first;
  return Status::Ok();
}

Status HostPaths::ResolveDir(std::string_view dos_path, std::string* host_dir, std::string* last) {
  std::string path(dos_path);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  std::string root;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    const char letter = common::UpperAsciiChar(path[0]);
    const int drive = letter - 'A';
    if (drives_[drive].empty()) {
      if (!noticed_[drive]) {
        noticed_[drive] = true;
        notice_(std::string("Drive ") + letter + ": is not mapped; add a Drive" + letter + " line to tally.ctl.");
      }
      return Status::Error(Code::kPathNotFound, std::string(dos_path) + ": drive " + letter + ": is not mapped");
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
      Status s = FindEntry(dir, component, &found);
      if (s.code == Code::kFileNotFound) return Status::Error(Code::kPathNotFound, s.message);
      if (!s.ok()) return s;
      dir = Join(dir, found);
    }
    pos = next + 1;
  }
  HostKind kind;
  Status s = fs_.Stat(dir, &kind);
  if (IsNotFound(s.code)) return Status::Error(Code::kPathNotFound, s.message);
  if (!s.ok()) return s;
  if (kind != HostKind::kDirectory) return ErrnoStatus(dir, ENOTDIR);
  resolved_dirs_.emplace(key, dir);
  *host_dir = dir;
  return Status::Ok();
}

Status HostPaths::ResolveFile(std::string_view dos_path, std::string* host_path, bool* exists) {
  std::string dir, last;
  Status s = ResolveDir(dos_path, &dir, &last);
  if (!s.ok()) return s;
  std::string found;
  s = FindEntry(dir, last, &found);
  if (!s.ok() && s.code != Code::kFileNotFound) return s;
  *exists = s.ok();
  *host_path = Join(dir, *exists ? found : last);
  return Status::Ok();
}

}  // namespace platform
