#include "platform/host_path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/text.h"

namespace platform {

namespace {

bool IsNotFound(Code code) { return code == Code::kFileNotFound || code == Code::kPathNotFound; }

std::string JoinHostPath(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

// The position of the last "\\" or "/" in `path`, npos when none.
std::size_t LastSeparator(std::string_view path) {
  if (path.empty()) return std::string_view::npos;
  const char* const begin = path.data();
  const auto* back = static_cast<const char*>(::memrchr(begin, '\\', path.size()));
  const std::size_t after = back == nullptr ? 0 : static_cast<std::size_t>(back - begin) + 1;
  const auto* slash = static_cast<const char*>(::memrchr(begin + after, '/', path.size() - after));
  if (slash != nullptr) return static_cast<std::size_t>(slash - begin);
  return back == nullptr ? std::string_view::npos : after - 1;
}

}  // namespace

HostPaths::HostPaths(std::string base_dir, Notice notice, HostFs& fs)
    : base_dir_(base_dir.empty() ? "." : std::move(base_dir)), notice_(std::move(notice)), fs_(fs), names_(fs) {}

HostPaths::~HostPaths() = default;

void HostPaths::MapDrive(char letter, std::string host_dir) {
  const char upper = common::UpperAsciiChar(letter);
  if (upper < 'A' || upper > 'Z') return;
  while (host_dir.size() > 1 && host_dir.back() == '/') host_dir.pop_back();
  // A relative directory starts where relative paths do.
  if (!host_dir.empty() && host_dir[0] != '/' && base_dir_ != ".") host_dir = base_dir_ + "/" + host_dir;
  drives_[upper - 'A'] = std::move(host_dir);
  resolved_dirs_.clear();
  recent_dirs_ = {};
}

bool HostPaths::IsMapped(char letter) const {
  const char upper = common::UpperAsciiChar(letter);
  return upper >= 'A' && upper <= 'Z' && !drives_[upper - 'A'].empty();
}

Status HostPaths::ResolveDir(std::string_view dos_path, std::string* host_dir, std::string* last) {
  const std::string* dir = nullptr;
  Status s = ResolveDirRef(dos_path, &dir, last);
  if (s.ok()) *host_dir = *dir;
  return s;
}

Status HostPaths::ResolveDirRef(std::string_view dos_path, const std::string** host_dir, std::string* last) {
  // The directory's text as written, separator included; the last
  // component follows it, as the mapping below would split it.
  std::size_t sep = LastSeparator(dos_path);
  const std::string_view dir_text = sep == std::string_view::npos ? std::string_view() : dos_path.substr(0, sep + 1);
  if (!dir_text.empty()) {
    // The lines of a flow file name a few directories over and over: the
    // last ones found are compared before the map is hashed.
    for (const RecentDir& recent : recent_dirs_) {
      if (recent.dir != nullptr && recent.text == dir_text) {
        *host_dir = recent.dir;
        // Appended to the emptied text: a short name costs less that way
        // than through assign, which allows for overlapping text.
        const std::string_view name = dos_path.substr(sep + 1);
        last->clear();
        last->append(name.data(), name.size());
        return Status::Ok();
      }
    }
    if (auto it = resolved_dirs_.find(dir_text); it != resolved_dirs_.end()) {
      *host_dir = &it->second;
      last->assign(dos_path.substr(sep + 1));
      RecentDir& replaced = recent_dirs_[next_recent_++ % recent_dirs_.size()];
      replaced.text.assign(dir_text);
      replaced.dir = &it->second;
      return Status::Ok();
    }
  }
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
  if (dir_text.empty()) {
    if (auto it = resolved_dirs_.find(key); it != resolved_dirs_.end()) {
      *host_dir = &it->second;
      return Status::Ok();
    }
  }
  std::string dir = root;
  std::size_t pos = 0;
  while (pos <= dir_part.size() && !dir_part.empty()) {
    std::size_t next = dir_part.find('/', pos);
    if (next == std::string::npos) next = dir_part.size();
    const std::string_view component(dir_part.data() + pos, next - pos);
    if (!component.empty()) {
      std::string found;
      Status s = names_.FindEntry(dir, component, &found);
      if (s.code == Code::kFileNotFound) return s.WithCode(Code::kPathNotFound);
      if (!s.ok()) return s;
      dir = JoinHostPath(dir, found);
    }
    pos = next + 1;
  }
  HostKind kind;
  Status s = fs_.Stat(dir, &kind);
  if (IsNotFound(s.code)) return s.WithCode(Code::kPathNotFound);
  if (!s.ok()) return s;
  if (kind != HostKind::kDirectory) return ErrnoStatus(dir, ENOTDIR);
  *host_dir = &resolved_dirs_.emplace(dir_text.empty() ? std::string_view(key) : dir_text, std::move(dir)).first->second;
  return Status::Ok();
}

Status HostPaths::ResolveFile(std::string_view dos_path, std::string* host_path, bool* exists) {
  std::string dir, last;
  Status s = ResolveDir(dos_path, &dir, &last);
  if (!s.ok()) return s;
  std::string found;
  s = names_.FindEntry(dir, last, &found);
  if (!s.ok() && s.code != Code::kFileNotFound) return s;
  *exists = s.ok();
  *host_path = JoinHostPath(dir, *exists ? found : last);
  return Status::Ok();
}

}  // namespace platform
