#include "platform/env_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/wildcard.h"

namespace platform {

namespace {

// Turns an errno value into a Status, keeping "not found" apart.
Status PosixError(const std::string& context, int err) {
  Code code = Code::kError;
  if (err == ENOENT) code = Code::kFileNotFound;
  if (err == ENOTDIR) code = Code::kPathNotFound;
  if (err == EEXIST) code = Code::kExists;
  return Status::Error(code, context + ": " + std::strerror(err));
}

class PosixFile : public File {
 public:
  // A file opened `read_only` cannot change size through us, so its one
  // fstat answers both Size and LastWriteTime.
  PosixFile(int fd, std::string path, bool read_only = false)
      : fd_(fd), path_(std::move(path)), read_only_(read_only) {}
  ~PosixFile() override { Close(); }

  Status Read(std::span<std::uint8_t> buf, std::size_t* done) override {
    *done = 0;
    for (;;) {
      const ssize_t n = ::read(fd_, buf.data(), buf.size());
      if (n >= 0) {
        *done = static_cast<std::size_t>(n);
        return Status::Ok();
      }
      if (errno != EINTR) return PosixError(path_, errno);
    }
  }

  Status Write(std::span<const std::uint8_t> data) override {
    while (!data.empty()) {
      const ssize_t n = ::write(fd_, data.data(), data.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return PosixError(path_, errno);
      }
      data = data.subspan(static_cast<std::size_t>(n));
    }
    return Status::Ok();
  }

  Status Seek(std::uint64_t offset) override {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return PosixError(path_, errno);
    return Status::Ok();
  }

  Status Size(std::uint64_t* size) override {
    struct stat st;
    if (Status s = Stat(&st); !s.ok()) return s;
    *size = static_cast<std::uint64_t>(st.st_size);
    return Status::Ok();
  }

  Status Truncate(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return PosixError(path_, errno);
    return Status::Ok();
  }

  Status LastWriteTime(LocalTime* time) override {
    struct stat st;
    if (Status s = Stat(&st); !s.ok()) return s;
    *time = LocalTimeOf(st.st_mtime, 0);
    return Status::Ok();
  }

  Status Close() override {
    if (fd_ < 0) return Status::Ok();
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0) return PosixError(path_, errno);
    return Status::Ok();
  }

 private:
  Status Stat(struct stat* st) {
    if (read_only_ && have_stat_) {
      *st = stat_;
      return Status::Ok();
    }
    if (::fstat(fd_, st) != 0) return PosixError(path_, errno);
    stat_ = *st;
    have_stat_ = true;
    return Status::Ok();
  }

  int fd_;
  std::string path_;
  bool read_only_;
  bool have_stat_ = false;
  struct stat stat_{};
};

class EmptyListing : public Listing {
 public:
  explicit EmptyListing(Status first) : first_(std::move(first)) {}
  Status Next(DirEntry*) override {
    if (used_) return Status::Error(Code::kEnd, "");
    used_ = true;
    return first_;
  }

 private:
  Status first_;
  bool used_ = false;
};

// Fills the size and attributes of `entry` from a stat of the host path;
// false when the entry cannot be stat'ed (a dangling link) or the mask
// leaves it out.
bool Describe(int dir_fd, const char* path, std::uint8_t mask, DirEntry* entry) {
  struct stat st;
  if (::fstatat(dir_fd, path, &st, 0) != 0) return false;
  std::uint8_t attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= kAttrDirectory;
  else if (!S_ISREG(st.st_mode)) return false;
  if (!entry->name.empty() && entry->name[0] == '.') attr |= kAttrHidden;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attr |= kAttrReadOnly;
  if ((attr & kAttrDirectory) && !(mask & kAttrDirectory)) return false;
  if ((attr & kAttrHidden) && !(mask & kAttrHidden)) return false;
  entry->attributes = attr;
  entry->size = (attr & kAttrDirectory) ? 0 : static_cast<std::uint64_t>(st.st_size);
  if (!(attr & kAttrDirectory)) entry->written = LocalTimeOf(st.st_mtime, 0);
  return true;
}

class SingleListing : public Listing {
 public:
  SingleListing(std::string host_path, DirEntry entry, bool present)
      : host_path_(std::move(host_path)), entry_(std::move(entry)), present_(present) {}
  Status Next(DirEntry* entry) override {
    if (used_) return Status::Error(Code::kEnd, "");
    used_ = true;
    if (!present_) return Status::Error(Code::kFileNotFound, host_path_);
    *entry = entry_;
    return Status::Ok();
  }

 private:
  std::string host_path_;
  DirEntry entry_;
  bool present_;
  bool used_ = false;
};

class DirListing : public Listing {
 public:
  DirListing(DIR* dir, std::string host_dir, std::string pattern, std::uint8_t mask)
      : dir_(dir), host_dir_(std::move(host_dir)), pattern_(std::move(pattern)), mask_(mask) {}
  ~DirListing() override { ::closedir(dir_); }

  Status Next(DirEntry* entry) override {
    for (;;) {
      errno = 0;
      const dirent* e = ::readdir(dir_);
      if (e == nullptr) {
        if (errno != 0) return PosixError(host_dir_, errno);
        const bool first = !found_any_;
        found_any_ = true;
        return Status::Error(first ? Code::kNoMatch : Code::kEnd, "");
      }
      const std::string_view name = e->d_name;
      if (name == "." || name == ".." || !MatchesWildcard(pattern_, name)) continue;
      entry->name.assign(name);
      if (!Describe(::dirfd(dir_), e->d_name, mask_, entry)) continue;
      found_any_ = true;
      return Status::Ok();
    }
  }

 private:
  DIR* dir_;
  std::string host_dir_;
  std::string pattern_;
  std::uint8_t mask_;
  bool found_any_ = false;
};

std::string ParentOf(const std::string& host_path) {
  const std::size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

}  // namespace

LocalTime LocalTimeOf(long long seconds_since_epoch, int hundredths) {
  const std::time_t t = static_cast<std::time_t>(seconds_since_epoch);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  LocalTime lt;
  lt.year = tm.tm_year + 1900;
  lt.month = tm.tm_mon + 1;
  lt.day = tm.tm_mday;
  lt.weekday = tm.tm_wday;
  lt.hour = tm.tm_hour;
  lt.minute = tm.tm_min;
  lt.second = tm.tm_sec;
  lt.hundredths = hundredths;
  return lt;
}

PosixEnv::PosixEnv(std::string base_dir)
    : paths_(std::move(base_dir), [this](std::string_view line) { WriteLine(line); }) {}

PosixEnv::~PosixEnv() {
  for (const auto& [dir, fd] : dir_fds_) ::close(fd);
}

int PosixEnv::DirFd(const std::string& dir) {
  // A few directories hold nearly every file that a run opens (the NetMail
  // directory, the directory of attached files); a bounded set of
  // descriptors covers them.
  constexpr std::size_t kMaxDirFds = 32;
  if (auto it = dir_fds_.find(dir); it != dir_fds_.end()) return it->second;
  if (dir_fds_.size() >= kMaxDirFds) return -1;
  const int fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) dir_fds_.emplace(dir, fd);
  return fd;
}

void PosixEnv::ClearConsole() {
  if (::isatty(STDOUT_FILENO)) std::fputs("\x1b[2J\x1b[H", stdout);
}

void PosixEnv::WriteLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

LocalTime PosixEnv::Now() {
  struct timeval tv;
  ::gettimeofday(&tv, nullptr);
  return LocalTimeOf(tv.tv_sec, static_cast<int>(tv.tv_usec / 10000));
}

void PosixEnv::MapDrive(char letter, std::string host_dir) { paths_.MapDrive(letter, std::move(host_dir)); }

template <typename Act>
bool PosixEnv::ActOnEntry(const std::string& dir, const std::string& name, Act act, std::string* found) {
  const int dir_fd = DirFd(dir);
  const auto act_on = [&](const std::string& n) {
    return dir_fd >= 0 ? act(dir_fd, n) : act(AT_FDCWD, dir + "/" + n);
  };
  // While the directory's names are not cached, the operation itself tries
  // the name as written, which spares a separate test for its existence.
  if (!name.empty() && !paths_.IsCached(dir) && act_on(name)) {
    *found = name;
    return true;
  }
  return paths_.FindEntry(dir, name, found) && act_on(*found);
}

Status PosixEnv::OpenRead(std::string_view path, std::unique_ptr<File>* file) {
  std::string dir, last;
  Status s = paths_.ResolveDir(path, &dir, &last);
  if (!s.ok()) return s;
  int fd = -1;
  std::string found;
  const auto open = [&fd](int dir_fd, const std::string& name) {
    fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_CLOEXEC);
    return fd >= 0;
  };
  if (!ActOnEntry(dir, last, open, &found)) {
    // Not there in any letter case, or there but not to be opened.
    if (found.empty()) return Status::Error(Code::kFileNotFound, dir + "/" + last);
    return PosixError(dir + "/" + found, errno);
  }
  *file = std::make_unique<PosixFile>(fd, dir + "/" + found, true);
  return Status::Ok();
}

Status PosixEnv::OpenExclusive(std::string_view path, std::unique_ptr<File>* file) {
  std::string host;
  bool exists = false;
  Status s = paths_.ResolveFile(path, &host, &exists);
  if (!s.ok()) return s;
  if (!exists) return Status::Error(Code::kFileNotFound, host);
  const int fd = ::open(host.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return PosixError(host, errno);
  // The lock that the Unix Squish tools take for an update: a write lock on
  // byte 0 of the file. They wait some seconds for it, and so do we.
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lock_wait_ms_);
  while (::fcntl(fd, F_SETLK, &lock) != 0) {
    if ((errno != EACCES && errno != EAGAIN) || std::chrono::steady_clock::now() >= deadline) {
      const int err = errno;
      ::close(fd);
      if (err == EACCES || err == EAGAIN) return Status::Error(Code::kLocked, host + ": locked by another program");
      return PosixError(host, err);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  *file = std::make_unique<PosixFile>(fd, host);
  return Status::Ok();
}

Status PosixEnv::CreateFile(std::string_view path, bool exclusive, std::unique_ptr<File>* file) {
  std::string host;
  bool exists = false;
  Status s = paths_.ResolveFile(path, &host, &exists);
  if (!s.ok()) return s;
  if (exclusive && exists) return Status::Error(Code::kExists, host + " exists");
  const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
  const int fd = ::open(host.c_str(), flags, 0666);
  if (fd < 0) return PosixError(host, errno);
  if (!exists) paths_.Forget(ParentOf(host));
  *file = std::make_unique<PosixFile>(fd, host);
  return Status::Ok();
}

Status PosixEnv::Create(std::string_view path, std::unique_ptr<File>* file) {
  return CreateFile(path, false, file);
}

Status PosixEnv::CreateExclusive(std::string_view path, std::unique_ptr<File>* file) {
  return CreateFile(path, true, file);
}

Status PosixEnv::Remove(std::string_view path) {
  std::string host;
  bool exists = false;
  Status s = paths_.ResolveFile(path, &host, &exists);
  if (!s.ok()) return s;
  if (!exists) return Status::Error(Code::kFileNotFound, host);
  if (::unlink(host.c_str()) != 0) return PosixError(host, errno);
  paths_.Forget(ParentOf(host));
  return Status::Ok();
}

Status PosixEnv::OpenListing(std::string_view pattern, std::uint8_t mask, std::unique_ptr<Listing>* listing) {
  std::string dir, last;
  Status s = paths_.ResolveDir(pattern, &dir, &last);
  if (!s.ok()) {
    *listing = std::make_unique<EmptyListing>(s);
    return Status::Ok();
  }
  if (!HasWildcards(last)) {
    DirEntry entry;
    std::string found;
    const auto describe = [&](int dir_fd, const std::string& name) {
      entry.name = name.substr(name.rfind('/') + 1);
      return Describe(dir_fd, name.c_str(), mask, &entry);
    };
    const bool present = ActOnEntry(dir, last, describe, &found);
    *listing = std::make_unique<SingleListing>(dir + "/" + (present ? found : last), std::move(entry), present);
    return Status::Ok();
  }
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    const Status err = PosixError(dir, errno);
    *listing = std::make_unique<EmptyListing>(
        err.code == Code::kFileNotFound ? Status::Error(Code::kPathNotFound, err.message) : err);
    return Status::Ok();
  }
  *listing = std::make_unique<DirListing>(d, dir, last, mask);
  return Status::Ok();
}

}  // namespace platform
