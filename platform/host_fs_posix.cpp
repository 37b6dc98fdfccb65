#include "platform/host_fs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

namespace {

class PosixHostFs : public HostFs {
 public:
  Status Stat(const std::string& path, HostKind* kind) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return ErrnoStatus(path, errno);
    *kind = S_ISDIR(st.st_mode) ? HostKind::kDirectory : S_ISREG(st.st_mode) ? HostKind::kFile : HostKind::kOther;
    return Status::Ok();
  }

  Status ListNames(const std::string& dir, const NameSink& add) override {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return ErrnoStatus(dir, errno);
    Status s;
    for (;;) {
      errno = 0;
      const dirent* e = ::readdir(d);
      if (e == nullptr) {
        if (errno != 0) s = ErrnoStatus(dir, errno).WithCode(Code::kError);
        break;
      }
      const std::string_view name = e->d_name;
      if (name != "." && name != "..") add(name, e->d_type == DT_REG);
    }
    ::closedir(d);
    return s;
  }
};

}  // namespace

HostFs& HostFileSystem() {
  static PosixHostFs fs;
  return fs;
}

Status ErrnoStatus(const std::string& host_path, int err) {
  Code code = Code::kError;
  if (err == ENOENT) code = Code::kFileNotFound;
  if (err == ENOTDIR) code = Code::kPathNotFound;
  if (err == EEXIST) code = Code::kExists;
  return Status::AtPath(code, host_path, std::strerror(err));
}

Status NotFoundStatus(Code code, const std::string& host_path) {
  // The text is asked of the C library once: a scan meets thousands of
  // named files that are not there, and each asking looks up a message
  // catalogue. (The program never changes its locale.)
  static const std::string no_such_file = std::strerror(ENOENT);
  return Status::AtPath(code, host_path, no_such_file);
}

}  // namespace platform
