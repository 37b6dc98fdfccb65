// The Env of a POSIX host: paths through HostPaths, the console on
// standard output, the clock from localtime.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unordered_map>

#include "platform/env.h"
#include "platform/host_fs.h"
#include "platform/host_path.h"
#include "platform/local_time_posix.h"
#include "platform/read_ahead_listing.h"
#include "platform/wildcard.h"

namespace platform {

namespace {

// Sets `to` to `text`, which does not lie in `to`. Appending to the
// emptied string costs less for a short name than assign, which allows
// for overlapping text; this runs for every entry listed or looked up.
void SetText(std::string& to, std::string_view text) {
  to.clear();
  to.append(text.data(), text.size());
}

// A failure while reading a listing that was opened: kError, since only the
// opening reports that something is not there.
Status ReadError(const std::string& host_path, int err) {
  return ErrnoStatus(host_path, err).WithCode(Code::kError);
}

class PosixFile : public File {
 public:
  // A file opened read-only cannot change size through us, so the fstat
  // made when it was opened (`opened`) answers both Size and LastWriteTime.
  PosixFile(int fd, std::string path, LocalTimes& times, const struct stat* opened = nullptr)
      : fd_(fd), path_(std::move(path)), times_(times), read_only_(opened != nullptr) {
    if (opened != nullptr) {
      stat_ = *opened;
      have_stat_ = true;
    }
  }
  ~PosixFile() override { Close(); }

  Status Read(std::span<std::uint8_t> buf, std::size_t* done) override {
    *done = 0;
    for (;;) {
      const ssize_t n = ::read(fd_, buf.data(), buf.size());
      if (n >= 0) {
        *done = static_cast<std::size_t>(n);
        return Status::Ok();
      }
      if (errno == EINTR) continue;
      if (!Blocking()) return ErrnoStatus(path_, errno);
    }
  }

  // pread leaves the current position alone.
  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> buf, std::size_t* done) override {
    *done = 0;
    for (;;) {
      const ssize_t n = ::pread(fd_, buf.data(), buf.size(), static_cast<off_t>(offset));
      if (n >= 0) {
        *done = static_cast<std::size_t>(n);
        return Status::Ok();
      }
      if (errno == EINTR) continue;
      if (!Blocking()) return ErrnoStatus(path_, errno);
    }
  }

  Status Write(std::span<const std::uint8_t> data) override {
    while (!data.empty()) {
      const ssize_t n = ::write(fd_, data.data(), data.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return ErrnoStatus(path_, errno);
      }
      data = data.subspan(static_cast<std::size_t>(n));
    }
    return Status::Ok();
  }

  Status Seek(std::uint64_t offset) override {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return ErrnoStatus(path_, errno);
    return Status::Ok();
  }

  Status Size(std::uint64_t* size) override {
    struct stat st;
    if (Status s = Stat(&st); !s.ok()) return s;
    *size = static_cast<std::uint64_t>(st.st_size);
    return Status::Ok();
  }

  Status Truncate(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return ErrnoStatus(path_, errno);
    return Status::Ok();
  }

  Status LastWriteTime(LocalTime* time) override {
    struct stat st;
    if (Status s = Stat(&st); !s.ok()) return s;
    *time = times_.Of(st.st_mtime);
    return Status::Ok();
  }

  Status Close() override {
    if (fd_ < 0) return Status::Ok();
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0) return ErrnoStatus(path_, errno);
    return Status::Ok();
  }

 private:
  // A file opened for reading keeps the open's O_NONBLOCK, which regular
  // files ignore. A file system that heeds it and answers "try again"
  // gets the flag cleared and the read made again. False for any other
  // failure (errno as the read left it).
  bool Blocking() {
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || !(flags & O_NONBLOCK)) {
      errno = EAGAIN;
      return false;
    }
    if (::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
    return true;
  }

  Status Stat(struct stat* st) {
    if (read_only_ && have_stat_) {
      *st = stat_;
      return Status::Ok();
    }
    if (::fstat(fd_, st) != 0) return ErrnoStatus(path_, errno);
    stat_ = *st;
    have_stat_ = true;
    return Status::Ok();
  }

  int fd_;
  std::string path_;
  LocalTimes& times_;
  bool read_only_;
  bool have_stat_ = false;
  struct stat stat_{};
};

// Fills the size and attributes of `entry` from a stat of `path` (relative
// to `dir_fd`). 0, or the reason why the entry is not listed: the stat's
// error number, or ENOENT for an entry that is no file or directory or that
// the mask leaves out.
int Describe(LocalTimes& times, int dir_fd, const char* path, std::uint8_t mask, DirEntry* entry) {
  struct stat st;
  if (::fstatat(dir_fd, path, &st, 0) != 0) return errno;
  std::uint8_t attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= kAttrDirectory;
  else if (!S_ISREG(st.st_mode)) return ENOENT;
  if (!entry->name.empty() && entry->name[0] == '.') attr |= kAttrHidden;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attr |= kAttrReadOnly;
  if ((attr & kAttrDirectory) && !(mask & kAttrDirectory)) return ENOENT;
  if ((attr & kAttrHidden) && !(mask & kAttrHidden)) return ENOENT;
  entry->attributes = attr;
  entry->described = true;
  entry->size = (attr & kAttrDirectory) ? 0 : static_cast<std::uint64_t>(st.st_size);
  if (!(attr & kAttrDirectory)) entry->written = times.Of(st.st_mtime);
  return 0;
}

// Fills *entry (whose name is set) for a names-only listing of a regular
// file: the caller opens the file and asks it, so nothing is looked up
// here. False when the mask leaves the entry out (a hidden name).
bool NameOnly(std::uint8_t mask, DirEntry* entry) {
  const bool hidden = entry->name[0] == '.';
  if (hidden && !(mask & kAttrHidden)) return false;
  entry->attributes = hidden ? kAttrHidden : 0;
  entry->size = 0;
  entry->written = LocalTime();
  entry->described = false;
  return true;
}

// The listing of a name without wildcards: the one entry found.
class SingleListing : public Listing {
 public:
  explicit SingleListing(DirEntry entry) : entry_(std::move(entry)) {}
  Status Next(DirEntry* entry) override {
    if (used_) return Status::Error(Code::kEnd, "");
    used_ = true;
    *entry = entry_;
    return Status::Ok();
  }

 private:
  DirEntry entry_;
  bool used_ = false;
};

// A listing by a pattern of a host directory.
class PatternListing : public ReadAheadListing {
 public:
  PatternListing(LocalTimes& times, std::string host_dir, std::string pattern, std::uint8_t mask)
      : ReadAheadListing(std::move(pattern)), times_(times), host_dir_(std::move(host_dir)), mask_(mask) {}

 protected:
  Status NoMatchStatus() const override { return NotFoundStatus(Code::kNoMatch, host_dir_ + "/" + pattern_); }

  LocalTimes& times_;
  std::string host_dir_;
  std::uint8_t mask_;
};

// A pattern listing read from the directory as it is listed.
class DirListing : public PatternListing {
 public:
  DirListing(LocalTimes& times, DIR* dir, std::string host_dir, std::string pattern, std::uint8_t mask)
      : PatternListing(times, std::move(host_dir), std::move(pattern), mask), dir_(dir) {}
  ~DirListing() override { ::closedir(dir_); }

 private:
  Status Read(DirEntry* entry) override {
    for (;;) {
      errno = 0;
      const dirent* e = ::readdir(dir_);
      if (e == nullptr) {
        if (errno != 0) return ReadError(host_dir_, errno);
        return Status::Error(Code::kEnd, "");
      }
      const std::string_view name = e->d_name;
      if (!Lists(name)) continue;
      SetText(entry->name, name);
      if ((mask_ & kListNamesOnly) && e->d_type == DT_REG) {
        if (NameOnly(mask_, entry)) return Status::Ok();
        continue;
      }
      // An entry that cannot be described (a dangling link) is passed over.
      if (Describe(times_, ::dirfd(dir_), e->d_name, mask_, entry) == 0) return Status::Ok();
    }
  }

  DIR* dir_;
};

// Fills *entry for the i-th of the cached `names` of `host_dir` (`dir_fd`,
// or -1) as a listing by `pattern` and `mask` lists it. False when it is
// not listed: it does not match, the mask leaves it out, or it cannot be
// described (one removed since the names were read, a dangling link).
bool ListCached(LocalTimes& times, const DirNames& names, std::size_t i, int dir_fd, const std::string& host_dir,
                std::string_view pattern, std::uint8_t mask, DirEntry* entry) {
  const std::string_view name = names.Name(i);
  if (!MatchesWildcard(pattern, name)) return false;
  SetText(entry->name, name);
  if ((mask & kListNamesOnly) && names.IsRegularFile(i)) return NameOnly(mask, entry);
  const int err = dir_fd >= 0 ? Describe(times, dir_fd, entry->name.c_str(), mask, entry)
                              : Describe(times, AT_FDCWD, (host_dir + "/" + entry->name).c_str(), mask, entry);
  return err == 0;
}

// A pattern listing of a directory whose names are cached: the candidates
// that the pattern's fixed start picks, matched and described in the
// host's order.
class CachedListing : public PatternListing {
 public:
  CachedListing(LocalTimes& times, std::shared_ptr<const DirNames> names, int dir_fd, std::string host_dir,
                std::string pattern, std::uint8_t mask)
      : PatternListing(times, std::move(host_dir), std::move(pattern), mask), names_(std::move(names)),
        dir_fd_(dir_fd) {
    names_->Candidates(pattern_, &candidates_);
  }

 private:
  Status Read(DirEntry* entry) override {
    while (next_ < candidates_.size()) {
      if (ListCached(times_, *names_, candidates_[next_++], dir_fd_, host_dir_, pattern_, mask_, entry)) {
        return Status::Ok();
      }
    }
    return Status::Error(Code::kEnd, "");
  }

  std::shared_ptr<const DirNames> names_;
  std::vector<std::uint32_t> candidates_;
  std::size_t next_ = 0;
  int dir_fd_;
};

std::string ParentOf(const std::string& host_path) {
  const std::size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

// Directories are opened only to name them to the *at calls. Where the
// host allows it, such a descriptor needs search permission alone, as the
// path it stands for does.
#ifdef O_PATH
constexpr int kDirFdFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirFdFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

using Clock = std::chrono::steady_clock;

Clock::time_point Deadline(int wait_ms) { return Clock::now() + std::chrono::milliseconds(wait_ms); }

// The lock that the Unix Squish tools take for an update: a write lock on
// byte 0 of the file. They wait some seconds for it, and so do we: until
// `deadline`, then kLocked. The caller closes `fd` on failure.
Status LockByteZero(int fd, const std::string& host, Clock::time_point deadline) {
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  while (::fcntl(fd, F_SETLK, &lock) != 0) {
    if ((errno != EACCES && errno != EAGAIN) || Clock::now() >= deadline) {
      const int err = errno;
      if (err == EACCES || err == EAGAIN) return Status::AtPath(Code::kLocked, host, "locked by another program");
      return ErrnoStatus(host, err);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Status::Ok();
}

class PosixEnv : public Env {
 public:
  explicit PosixEnv(HostEnvOptions options)
      : paths_(std::move(options.base_dir),
               options.notice ? std::move(options.notice) : [this](std::string_view line) { WriteLine(line); }),
        lock_wait_ms_(options.lock_wait_ms) {}
  ~PosixEnv() override {
    for (const auto& [dir, fd] : dir_fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  PosixEnv(const PosixEnv&) = delete;
  PosixEnv& operator=(const PosixEnv&) = delete;

  void ClearConsole() override {
    if (::isatty(STDOUT_FILENO)) std::fputs("\x1b[2J\x1b[H", stdout);
  }

  void WriteLine(std::string_view line) override {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

  LocalTime Now() override {
    struct timeval tv;
    ::gettimeofday(&tv, nullptr);
    return LocalTimeOf(tv.tv_sec, static_cast<int>(tv.tv_usec / 10000));
  }

  void MapDrive(char letter, std::string host_dir) override { paths_.MapDrive(letter, std::move(host_dir)); }
  bool DriveReachable(char letter) override { return paths_.IsMapped(letter); }

  Status OpenRead(std::string_view path, std::unique_ptr<File>* file) override;
  Status OpenExclusive(std::string_view path, std::unique_ptr<File>* file) override;
  Status Create(std::string_view path, std::unique_ptr<File>* file) override {
    return CreateFile(path, false, file);
  }
  Status CreateExclusive(std::string_view path, std::unique_ptr<File>* file) override {
    return CreateFile(path, true, file);
  }
  Status Remove(std::string_view path) override;
  Status OpenListing(std::string_view pattern, std::uint8_t mask, std::unique_ptr<Listing>* listing) override;
  // The one entry of a listing of a name without wildcards, with no
  // listing made.
  Status FindFile(std::string_view path, DirEntry* entry) override;

  void WriteError(std::string_view line) override {
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  bool IsOutputTerminal() override { return ::isatty(STDOUT_FILENO) == 1; }
  std::string GetEnvVar(std::string_view name) override {
    const char* value = std::getenv(std::string(name).c_str());
    return value == nullptr ? std::string() : std::string(value);
  }
  std::string HostPathText(std::string_view path) override;
  Status HostPath(std::string_view path, std::string* host) override;

 private:
  Status CreateFile(std::string_view path, bool exclusive, std::unique_ptr<File>* file);
  // A descriptor of host directory `dir` for the *at calls, so that the
  // kernel does not walk the whole path for every file in it; -1 when
  // none is at hand.
  int DirFd(const std::string& dir);
  // Applies `act(dir_fd, name)` (an open or a stat relative to `dir_fd`
  // that gives 0 or the error number) to `name` in host directory `dir`,
  // found the way every lookup finds it: as written, else without regard
  // to case (NameIndex::FindEntry). *found (unless null) is the host name
  // acted on.
  template <typename Act>
  Status ActOnEntry(const std::string& dir, const std::string& name, Act act, std::string* found);
  // Fills *entry for `name` in host directory `dir` as a listing by that
  // name under `mask` lists it.
  Status DescribeEntry(const std::string& dir, const std::string& name, std::uint8_t mask, DirEntry* entry);

  HostPaths paths_;
  LocalTimes times_;
  std::vector<std::uint32_t> candidates_;  // FindFile's, kept for its buffer
  std::string found_;  // ActOnEntry's match when its caller needs none
  std::unordered_map<std::string, int> dir_fds_;
  // The entries of dir_fds_ found last (the outbound and the directory of
  // files that flow files name come in turn); a null key: none.
  struct RecentFd {
    const std::string* dir = nullptr;  // a key of dir_fds_
    int fd = -1;
  };
  std::array<RecentFd, 2> recent_fds_;
  std::size_t next_recent_fd_ = 0;
  int lock_wait_ms_;

  // Renames, locked creation, fresh lookups and held signals.
 public:
  Status Rename(std::string_view from, std::string_view to) override;
  Status RenameReplacing(std::string_view from, std::string_view to) override;
  Status OpenOrCreateLocked(std::string_view path, std::unique_ptr<File>* file) override;
  Status Stat(std::string_view path, EntryInfo* info) override;
  Status DirectoryId(std::string_view path, std::string* id) override;
  void HoldTermination() override;
  void ReleaseTermination() override;

 private:
  int hold_depth_ = 0;
  sigset_t mask_before_hold_{};
};

int PosixEnv::DirFd(const std::string& dir) {
  // A few directories hold nearly every file that a run opens (the NetMail
  // directory, the directory of attached files); a bounded set of
  // descriptors covers them. A directory that cannot be opened is not
  // asked again.
  constexpr std::size_t kMaxDirFds = 32;
  // The files of a few directories mostly come one after another.
  for (const RecentFd& recent : recent_fds_) {
    if (recent.dir != nullptr && *recent.dir == dir) return recent.fd;
  }
  if (auto it = dir_fds_.find(dir); it != dir_fds_.end()) {
    recent_fds_[next_recent_fd_++ % recent_fds_.size()] = {&it->first, it->second};
    return it->second;
  }
  if (dir_fds_.size() >= kMaxDirFds) return -1;
  const int fd = ::open(dir.c_str(), kDirFdFlags);
  dir_fds_.emplace(dir, fd);
  return fd;
}

template <typename Act>
Status PosixEnv::ActOnEntry(const std::string& dir, const std::string& name, Act act, std::string* found) {
  const int dir_fd = DirFd(dir);
  const auto act_on = [&](const std::string& n) {
    return dir_fd >= 0 ? act(dir_fd, n) : act(AT_FDCWD, dir + "/" + n);
  };
  // Unless the directory's cached names answer every lookup, the operation
  // itself tries the name as written, which spares a separate test for its
  // existence.
  int err = ENOENT;
  if (!name.empty() && !paths_.names().IsTrusted(dir)) {
    err = act_on(name);
    if (err == 0) {
      if (found != nullptr) *found = name;
      return Status::Ok();
    }
  }
  // Not there as written, or there but not to be acted on: the lookup
  // tells which, and the operation's own error stands for the second.
  std::string& match = found != nullptr ? *found : found_;
  Status s = paths_.names().FindEntry(dir, name, &match, err == ENOENT);
  if (!s.ok()) return s;
  if (const int again = act_on(match); again != 0) return ErrnoStatus(dir + "/" + match, again);
  return Status::Ok();
}

Status PosixEnv::OpenRead(std::string_view path, std::unique_ptr<File>* file) {
  const std::string* dir = nullptr;
  std::string last;
  Status s = paths_.ResolveDirRef(path, &dir, &last);
  if (!s.ok()) return s;
  // Only a regular file is read. The open does not wait (a FIFO or a
  // device could block it for ever).
  int fd = -1;
  struct stat st{};
  std::string found;
  const auto open = [&fd, &st](int dir_fd, const std::string& name) {
    fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno;
    if (::fstat(fd, &st) != 0) {
      const int err = errno;
      ::close(fd);
      fd = -1;
      return err;
    }
    return 0;
  };
  s = ActOnEntry(*dir, last, open, &found);
  if (!s.ok()) return s;
  std::string host;
  host.reserve(dir->size() + 1 + found.size());
  host.append(*dir).append(1, '/').append(found);
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::AtPath(Code::kError, host, "not a regular file");
  }
  // O_NONBLOCK stays: it means nothing to reads of a regular file, and
  // clearing it would cost a call for every message of a scan (a read
  // that is answered "try again" clears it then; see PosixFile).
  *file = std::make_unique<PosixFile>(fd, std::move(host), times_, &st);
  return Status::Ok();
}

Status PosixEnv::OpenExclusive(std::string_view path, std::unique_ptr<File>* file) {
  std::string host;
  bool exists = false;
  Status s = paths_.ResolveFile(path, &host, &exists);
  if (!s.ok()) return s;
  if (!exists) return NotFoundStatus(Code::kFileNotFound, host);
  const int fd = ::open(host.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return ErrnoStatus(host, errno);
  s = LockByteZero(fd, host, Deadline(lock_wait_ms_));
  if (!s.ok()) {
    ::close(fd);
    return s;
  }
  *file = std::make_unique<PosixFile>(fd, host, times_);
  return Status::Ok();
}

Status PosixEnv::CreateFile(std::string_view path, bool exclusive, std::unique_ptr<File>* file) {
  std::string host;
  bool exists = false;
  Status s = paths_.ResolveFile(path, &host, &exists);
  if (!s.ok()) return s;
  if (exclusive && exists) return ErrnoStatus(host, EEXIST);
  const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
  const int fd = ::open(host.c_str(), flags, 0666);
  if (fd < 0) return ErrnoStatus(host, errno);
  if (!exists) paths_.names().NoteCreated(host);
  *file = std::make_unique<PosixFile>(fd, host, times_);
  return Status::Ok();
}

Status PosixEnv::Remove(std::string_view path) {
  std::string host;
  bool exists = false;
  Status s = paths_.ResolveFile(path, &host, &exists);
  if (!s.ok()) return s;
  // A name that the lookup does not find may still be a dangling link,
  // which unlink removes like any other link.
  if (::unlink(host.c_str()) != 0) {
    return exists ? ErrnoStatus(host, errno) : NotFoundStatus(Code::kFileNotFound, host);
  }
  paths_.names().Forget(ParentOf(host));
  return Status::Ok();
}

Status PosixEnv::OpenListing(std::string_view pattern, std::uint8_t mask, std::unique_ptr<Listing>* listing) {
  std::string dir, last;
  Status s = paths_.ResolveDir(pattern, &dir, &last);
  if (!s.ok()) return s;
  if (!HasWildcards(last)) {
    DirEntry entry;
    s = DescribeEntry(dir, last, mask, &entry);
    if (!s.ok()) return s;
    *listing = std::make_unique<SingleListing>(std::move(entry));
    return Status::Ok();
  }
  // A directory listed once is read as it is listed; one listed again (the
  // wildcard words of many subjects in one directory) is read once into
  // the cache, and its names answer every later pattern.
  const bool listed_before = paths_.names().NoteListed(dir);
  if (listed_before || paths_.names().IsCached(dir)) {
    std::shared_ptr<const DirNames> names;
    s = paths_.names().Names(dir, &names);
    if (!s.ok()) return s;
    auto cached = std::make_unique<CachedListing>(times_, std::move(names), DirFd(dir), dir, last, mask);
    s = cached->Start();
    if (s.ok()) *listing = std::move(cached);
    return s;
  }
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    s = ErrnoStatus(dir, errno);
    return s.code == Code::kFileNotFound ? s.WithCode(Code::kPathNotFound) : s;
  }
  auto dir_listing = std::make_unique<DirListing>(times_, d, dir, last, mask);
  s = dir_listing->Start();
  if (s.ok()) *listing = std::move(dir_listing);
  return s;
}

Status PosixEnv::DescribeEntry(const std::string& dir, const std::string& name, std::uint8_t mask,
                               DirEntry* entry) {
  const auto describe = [&](int dir_fd, const std::string& n) {
    SetText(entry->name, std::string_view(n).substr(dir_fd >= 0 ? 0 : n.rfind('/') + 1));
    return Describe(times_, dir_fd, n.c_str(), mask, entry);
  };
  return ActOnEntry(dir, name, describe, nullptr);
}

Status PosixEnv::FindFile(std::string_view path, DirEntry* entry) {
  const std::string* dir = nullptr;
  std::string last;
  Status s = paths_.ResolveDirRef(path, &dir, &last);
  if (!s.ok()) return s;
  if (!HasWildcards(last)) return DescribeEntry(*dir, last, kAllFiles, entry);
  // A pattern in a directory whose names are cached (or that a listing
  // has met before, which OpenListing would cache now): its first match,
  // as a listing would give it, without making the listing. Elsewhere the
  // listing streams the directory.
  if (!paths_.names().IsCached(*dir) && !paths_.names().WasListed(*dir)) return Env::FindFile(path, entry);
  paths_.names().NoteListed(*dir);
  std::shared_ptr<const DirNames> names;
  s = paths_.names().Names(*dir, &names);
  if (!s.ok()) return s;
  names->Candidates(last, &candidates_);
  const int dir_fd = DirFd(*dir);
  for (const std::uint32_t i : candidates_) {
    if (ListCached(times_, *names, i, dir_fd, *dir, last, kAllFiles, entry)) return Status::Ok();
  }
  return NotFoundStatus(Code::kNoMatch, *dir + "/" + last);
}

std::string PosixEnv::HostPathText(std::string_view path) {
  std::string host;
  bool exists = false;
  const Status s = paths_.ResolveFile(path, &host, &exists);
  return s.ok() ? host : s.message;
}

Status PosixEnv::HostPath(std::string_view path, std::string* host) {
  bool exists = false;
  return paths_.ResolveFile(path, host, &exists);
}

// ---------------------------------------------------------------------
// Renames, files created under a lock, fresh lookups
// and held termination signals.

Status PosixEnv::Rename(std::string_view from, std::string_view to) {
  std::string host_from, host_to;
  bool from_exists = false, to_exists = false;
  Status s = paths_.ResolveFile(from, &host_from, &from_exists);
  if (s.ok()) s = paths_.ResolveFile(to, &host_to, &to_exists);
  if (!s.ok()) return s;
  if (to_exists) return ErrnoStatus(host_to, EEXIST);
  int rc = ::renameat2(AT_FDCWD, host_from.c_str(), AT_FDCWD, host_to.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without the no-replace rename: a second link, which
    // fails when the name is taken, then the old one goes.
    rc = ::link(host_from.c_str(), host_to.c_str());
    if (rc == 0 && ::unlink(host_from.c_str()) != 0) {
      const int err = errno;
      ::unlink(host_to.c_str());
      errno = err;
      rc = -1;
    }
  }
  if (rc != 0) {
    const int err = errno;
    // ENOENT names `from`: the target's directory was resolved above.
    return ErrnoStatus(err == EEXIST ? host_to : host_from, err);
  }
  paths_.names().Forget(ParentOf(host_from));
  paths_.names().Forget(ParentOf(host_to));
  return Status::Ok();
}

Status PosixEnv::RenameReplacing(std::string_view from, std::string_view to) {
  std::string host_from, host_to;
  bool from_exists = false, to_exists = false;
  Status s = paths_.ResolveFile(from, &host_from, &from_exists);
  if (s.ok()) s = paths_.ResolveFile(to, &host_to, &to_exists);
  if (!s.ok()) return s;
  // rename(2) swaps the name over in one step and never writes into the
  // file it replaces, so that file's other links keep their content.
  if (::rename(host_from.c_str(), host_to.c_str()) != 0) {
    const int err = errno;
    // ENOENT names `from`: the target's directory was resolved above.
    return ErrnoStatus(err == ENOENT ? host_from : host_to, err);
  }
  paths_.names().Forget(ParentOf(host_from));
  paths_.names().Forget(ParentOf(host_to));
  return Status::Ok();
}

Status PosixEnv::OpenOrCreateLocked(std::string_view path, std::unique_ptr<File>* file) {
  // A locked open starts an update that decides from the directory's
  // names (which number is free, whether a base exists): they are read
  // afresh, and the file created here joins them.
  std::string dir, last;
  if (paths_.ResolveDir(path, &dir, &last).ok()) paths_.names().Forget(dir);
  std::string host;
  bool exists = false;
  Status s = paths_.ResolveFile(path, &host, &exists);
  if (!s.ok()) return s;
  const auto deadline = Deadline(lock_wait_ms_);
  for (;;) {
    const int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == ELOOP) return Status::AtPath(Code::kError, host, "is a symbolic link");
      return ErrnoStatus(host, errno);
    }
    if (!exists) paths_.names().NoteCreated(host);
    s = LockByteZero(fd, host, deadline);
    // The lock counts only for the file that is still under the name: one
    // renamed or removed by the run that held it is let go and the name
    // opened again.
    struct stat held, named;
    if (s.ok() && ::fstat(fd, &held) == 0 && ::lstat(host.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      // Names read before a wait for the lock are from before the other
      // run's update: they are read afresh once the lock is held.
      if (!dir.empty()) paths_.names().Forget(dir);
      *file = std::make_unique<PosixFile>(fd, host, times_);
      return Status::Ok();
    }
    ::close(fd);
    if (!s.ok()) return s;
    if (Clock::now() >= deadline) return Status::AtPath(Code::kLocked, host, "locked by another program");
  }
}

Status PosixEnv::Stat(std::string_view path, EntryInfo* info) {
  std::string dir, last;
  Status s = paths_.ResolveDir(path, &dir, &last);
  if (!s.ok()) return s;
  paths_.names().Forget(dir);
  std::string host;
  bool exists = false;
  s = paths_.ResolveFile(path, &host, &exists);
  if (!s.ok()) return s;
  struct stat st;
  // The lookup follows links; lstat tells a link, dangling or not, apart.
  if (::lstat(host.c_str(), &st) != 0) return ErrnoStatus(host, errno);
  info->kind = S_ISLNK(st.st_mode)   ? EntryKind::kLink
               : S_ISDIR(st.st_mode) ? EntryKind::kDirectory
               : S_ISREG(st.st_mode) ? EntryKind::kFile
                                     : EntryKind::kOther;
  info->size = info->kind == EntryKind::kFile ? static_cast<std::uint64_t>(st.st_size) : 0;
  return Status::Ok();
}

Status PosixEnv::DirectoryId(std::string_view path, std::string* id) {
  // A trailing separator names the same directory.
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
  std::string host;
  bool exists = false;
  const Status s = paths_.ResolveFile(path, &host, &exists);
  if (!s.ok()) return s;
  struct stat st;
  // stat follows symbolic links: a link to a directory names that directory.
  if (::stat(host.c_str(), &st) != 0) return ErrnoStatus(host, errno);
  if (!S_ISDIR(st.st_mode)) return Status::Error(Code::kError, host + ": not a directory");
  *id = std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
        std::to_string(static_cast<unsigned long long>(st.st_ino));
  return Status::Ok();
}

void PosixEnv::HoldTermination() {
  if (hold_depth_++ > 0) return;
  sigset_t held;
  ::sigemptyset(&held);
  ::sigaddset(&held, SIGINT);
  ::sigaddset(&held, SIGTERM);
  ::sigaddset(&held, SIGHUP);
  ::sigprocmask(SIG_BLOCK, &held, &mask_before_hold_);
}

void PosixEnv::ReleaseTermination() {
  if (hold_depth_ == 0 || --hold_depth_ > 0) return;
  // A signal that came while held is delivered here and ends the run.
  ::sigprocmask(SIG_SETMASK, &mask_before_hold_, nullptr);
}

}  // namespace

std::unique_ptr<Env> NewHostEnv(HostEnvOptions options) { return std::make_unique<PosixEnv>(std::move(options)); }

HostFamily ThisHostFamily() { return HostFamily::kPosix; }

}  // namespace platform
