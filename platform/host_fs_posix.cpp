#include "platform/host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

// Linux with a C library that declares getdents64 (glibc 2.30 on) reads a
// directory in blocks of the caller's size.
#if defined(__linux__) && defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 30))
#define TALLY_HAVE_GETDENTS64 1
#endif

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
#ifdef TALLY_HAVE_GETDENTS64
    return ListNamesInBlocks(dir, add);
#else
    return ListNamesByEntry(dir, add);
#endif
  }

 private:
#ifdef TALLY_HAVE_GETDENTS64
  // The directory read in blocks four times the size that readdir asks
  // for: a hub's outbound of 25,000 names takes a quarter of the system
  // calls. The block is kept for the run (made when a directory is first
  // read whole into the names cache); only the pages that a directory's
  // entries fill are ever touched.
  Status ListNamesInBlocks(const std::string& dir, const NameSink& add) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus(dir, errno);
    // Left uninitialized: zeroing it would touch every page.
    if (block_ == nullptr) block_.reset(new char[kBlock]);
    Status s;
    for (;;) {
      const ssize_t n = ::getdents64(fd, block_.get(), kBlock);
      if (n < 0) {
        if (errno == EINTR) continue;
        s = ErrnoStatus(dir, errno).WithCode(Code::kError);
        break;
      }
      if (n == 0) break;
      // Records of the kernel's dirent64 layout: inode, offset, record
      // length, type, then the NUL-terminated name.
      for (std::size_t at = 0; at < static_cast<std::size_t>(n);) {
        const char* const record = block_.get() + at;
        unsigned short length;
        std::memcpy(&length, record + offsetof(struct dirent64, d_reclen), sizeof length);
        const auto type = static_cast<unsigned char>(record[offsetof(struct dirent64, d_type)]);
        const std::string_view name = record + offsetof(struct dirent64, d_name);
        if (name != "." && name != "..") add(name, type == DT_REG);
        if (length == 0) break;
        at += length;
      }
    }
    ::close(fd);
    return s;
  }

  static constexpr std::size_t kBlock = 128 * 1024;
  std::unique_ptr<char[]> block_;
#endif

  Status ListNamesByEntry(const std::string& dir, const NameSink& add) {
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
