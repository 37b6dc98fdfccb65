// The Env of a Windows host: paths used as written (WindowsPaths), names
// converted between the console's OEM code page and UTF-16 for the wide
// system calls, the console on the standard handles, the clock from
// GetLocalTime.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/env.h"
#include "platform/path_windows.h"
#include "platform/read_ahead_listing.h"
#include "platform/wildcard.h"

namespace platform {

namespace {

// Names in tally.ctl and in the mailer's files are single-byte text in the
// sysop's OEM code page, the code page of the console.
std::wstring Wide(std::string_view text) {
  if (text.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The system's text for error `err`, without the closing period.
std::string ErrorText(DWORD err) {
  wchar_t* buf = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err, 0,
      reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring text = n > 0 && buf != nullptr ? std::wstring(buf, n) : std::wstring();
  if (buf != nullptr) ::LocalFree(buf);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.')) {
    text.pop_back();
  }
  return text.empty() ? "system error " + std::to_string(err) : Narrow(text);
}

// The Status of system error `err` for `host_path`.
Status WinStatus(const std::string& host_path, DWORD err) {
  Code code = Code::kError;
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
      code = Code::kFileNotFound;
      break;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:  // Wine's answer for a file on the way
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      code = Code::kPathNotFound;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      code = Code::kExists;
      break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      code = Code::kLocked;
      break;
    default:
      break;
  }
  return Status::AtPath(code, host_path, ErrorText(err));
}

Status LastError(const std::string& host_path) { return WinStatus(host_path, ::GetLastError()); }

LocalTime FromSystemTime(const SYSTEMTIME& st) {
  LocalTime lt;
  lt.year = st.wYear;
  lt.month = st.wMonth;
  lt.day = st.wDay;
  lt.weekday = st.wDayOfWeek;
  lt.hour = st.wHour;
  lt.minute = st.wMinute;
  lt.second = st.wSecond;
  lt.hundredths = st.wMilliseconds / 10;
  return lt;
}

// The local date and time of a file time (UTC). The time zone's rule for
// that date applies, as POSIX localtime does; the whole seconds count.
LocalTime LocalTimeOf(const FILETIME& ft) {
  SYSTEMTIME utc, local;
  if (!::FileTimeToSystemTime(&ft, &utc)) return LocalTime{};
  if (!::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    FILETIME lft;
    if (!::FileTimeToLocalFileTime(&ft, &lft) || !::FileTimeToSystemTime(&lft, &local)) return LocalTime{};
  }
  local.wMilliseconds = 0;
  return FromSystemTime(local);
}

class WindowsFile : public File {
 public:
  WindowsFile(HANDLE handle, std::string path, bool locked = false)
      : handle_(handle), path_(std::move(path)), locked_(locked) {}
  ~WindowsFile() override { Close(); }
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  Status Read(std::span<std::uint8_t> buf, std::size_t* done) override {
    *done = 0;
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buf.size(), 1u << 30));
    if (!::ReadFile(handle_, buf.data(), want, &n, nullptr)) return LastError(path_);
    *done = n;
    return Status::Ok();
  }

  // A read with its offset in an OVERLAPPED, which on a handle opened for
  // synchronous use moves the position past the bytes read. Reading at or
  // past the end gives ERROR_HANDLE_EOF, which is no failure here.
  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> buf, std::size_t* done) override {
    *done = 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buf.size(), 1u << 30));
    if (!::ReadFile(handle_, buf.data(), want, &n, &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) return Status::Ok();
      return LastError(path_);
    }
    *done = n;
    return Status::Ok();
  }

  Status Write(std::span<const std::uint8_t> data) override {
    while (!data.empty()) {
      DWORD n = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
      if (!::WriteFile(handle_, data.data(), want, &n, nullptr)) return LastError(path_);
      if (n == 0) return WinStatus(path_, ERROR_WRITE_FAULT);
      data = data.subspan(n);
    }
    return Status::Ok();
  }

  Status Seek(std::uint64_t offset) override {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) return LastError(path_);
    return Status::Ok();
  }

  Status Size(std::uint64_t* size) override {
    LARGE_INTEGER n;
    if (!::GetFileSizeEx(handle_, &n)) return LastError(path_);
    *size = static_cast<std::uint64_t>(n.QuadPart);
    return Status::Ok();
  }

  // Cuts the file at `size` and leaves the position where it was, as
  // ftruncate does.
  Status Truncate(std::uint64_t size) override {
    LARGE_INTEGER zero{}, at{}, to;
    to.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFilePointerEx(handle_, zero, &at, FILE_CURRENT) || !::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(handle_) || !::SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN)) {
      return LastError(path_);
    }
    return Status::Ok();
  }

  Status LastWriteTime(LocalTime* time) override {
    FILETIME written;
    if (!::GetFileTime(handle_, nullptr, nullptr, &written)) return LastError(path_);
    *time = LocalTimeOf(written);
    return Status::Ok();
  }

  Status Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return Status::Ok();
    // A lock is released when its handle closes, but perhaps not at once:
    // release it first so that the next program gets it without delay.
    if (locked_) ::UnlockFile(handle_, 0, 0, 1, 0);
    const BOOL closed = ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    if (!closed) return LastError(path_);
    return Status::Ok();
  }

 private:
  HANDLE handle_;
  std::string path_;
  bool locked_;
};

// The attribute bits of a found entry; false when the entry is no file or
// directory, or the mask leaves it out.
bool Describe(const WIN32_FIND_DATAW& data, std::uint8_t mask, DirEntry* entry) {
  const DWORD a = data.dwFileAttributes;
  if (a & FILE_ATTRIBUTE_DEVICE) return false;
  std::uint8_t attr = 0;
  if (a & FILE_ATTRIBUTE_READONLY) attr |= kAttrReadOnly;
  if (a & FILE_ATTRIBUTE_HIDDEN) attr |= kAttrHidden;
  if (a & FILE_ATTRIBUTE_SYSTEM) attr |= kAttrSystem;
  if (a & FILE_ATTRIBUTE_DIRECTORY) attr |= kAttrDirectory;
  if (a & FILE_ATTRIBUTE_ARCHIVE) attr |= kAttrArchive;
  constexpr std::uint8_t kSelective = kAttrHidden | kAttrSystem | kAttrDirectory;
  if ((attr & kSelective) & ~mask) return false;
  entry->name = Narrow(data.cFileName);
  entry->attributes = attr;
  entry->size = (attr & kAttrDirectory)
                    ? 0
                    : (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  entry->written = (attr & kAttrDirectory) ? LocalTime{} : LocalTimeOf(data.ftLastWriteTime);
  return true;
}

Status NoMatch(const std::string& host_pattern) {
  return Status::AtPath(Code::kNoMatch, host_pattern, ErrorText(ERROR_FILE_NOT_FOUND));
}

HANDLE FindFirst(const std::string& host_path, WIN32_FIND_DATAW* data) {
  return ::FindFirstFileExW(Wide(host_path).c_str(), FindExInfoBasic, data, FindExSearchNameMatch, nullptr, 0);
}

// The entries of one directory that a DOS pattern matches. For wildcards
// the system lists every name and the pattern is matched here, so that the
// DOS rules hold (the system's own matching also looks at short 8.3
// names); a name without wildcards is the system's one match.
class FindListing : public ReadAheadListing {
 public:
  FindListing(HANDLE find, const WIN32_FIND_DATAW& first, std::string host_pattern, std::size_t last_at,
              std::uint8_t mask)
      : ReadAheadListing(host_pattern.substr(last_at)),
        find_(find),
        data_(first),
        host_pattern_(std::move(host_pattern)),
        dir_(host_pattern_.substr(0, last_at)),
        mask_(mask) {}
  ~FindListing() override { ::FindClose(find_); }
  FindListing(const FindListing&) = delete;
  FindListing& operator=(const FindListing&) = delete;

 private:
  Status Read(DirEntry* entry) override {
    for (;;) {
      if (!pending_) {
        if (!::FindNextFileW(find_, &data_)) {
          const DWORD err = ::GetLastError();
          if (err == ERROR_NO_MORE_FILES) return Status::Error(Code::kEnd, "");
          return WinStatus(dir_, err).WithCode(Code::kError);
        }
      }
      pending_ = false;
      if (!Lists(Narrow(data_.cFileName))) continue;
      if (Describe(data_, mask_, entry)) return Status::Ok();
    }
  }
  Status NoMatchStatus() const override { return NoMatch(host_pattern_); }

  HANDLE find_;
  WIN32_FIND_DATAW data_;
  bool pending_ = true;  // data_ holds an entry not yet looked at
  std::string host_pattern_;
  std::string dir_;
  std::uint8_t mask_;
};

class WindowsEnv : public Env {
 public:
  explicit WindowsEnv(HostEnvOptions options)
      : paths_(std::move(options.base_dir)), lock_wait_ms_(options.lock_wait_ms) {}

  void ClearConsole() override;
  void WriteLine(std::string_view line) override;
  LocalTime Now() override {
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    return FromSystemTime(st);
  }
  // Without a mapping a drive letter is the real drive: nothing to notice.
  void MapDrive(char letter, std::string host_dir) override { paths_.MapDrive(letter, std::move(host_dir)); }
  bool DriveReachable(char) override { return true; }

  Status OpenRead(std::string_view path, std::unique_ptr<File>* file) override;
  Status OpenExclusive(std::string_view path, std::unique_ptr<File>* file) override;
  Status Create(std::string_view path, std::unique_ptr<File>* file) override {
    return CreateFile(path, CREATE_ALWAYS, FILE_SHARE_READ, file);
  }
  // A new message or a new base file: nobody else may touch it while it is
  // written.
  // The writers rename a new file into place while they still hold it, so
  // renaming and removing stay allowed.
  Status CreateExclusive(std::string_view path, std::unique_ptr<File>* file) override {
    return CreateFile(path, CREATE_NEW, FILE_SHARE_DELETE, file);
  }
  Status Remove(std::string_view path) override;
  Status OpenListing(std::string_view pattern, std::uint8_t mask, std::unique_ptr<Listing>* listing) override;

  void WriteError(std::string_view line) override { WriteHandleLine(STD_ERROR_HANDLE, line); }
  bool IsOutputTerminal() override {
    DWORD mode = 0;
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    return out != nullptr && out != INVALID_HANDLE_VALUE && ::GetConsoleMode(out, &mode);
  }
  std::string GetEnvVar(std::string_view name) override;
  std::string HostPathText(std::string_view path) override {
    const std::string host = paths_.Map(path);
    return host.empty() ? std::string(path) : host;
  }
  Status HostPath(std::string_view path, std::string* host) override {
    *host = paths_.Map(path);
    return host->empty() ? WinStatus(std::string(path), ERROR_PATH_NOT_FOUND) : Status::Ok();
  }

  Status Rename(std::string_view from, std::string_view to) override;
  Status RenameReplacing(std::string_view from, std::string_view to) override;
  Status OpenOrCreateLocked(std::string_view path, std::unique_ptr<File>* file) override;
  Status Stat(std::string_view path, EntryInfo* info) override;
  Status DirectoryId(std::string_view path, std::string* id) override;
  void HoldTermination() override;
  void ReleaseTermination() override;

 private:
  static void WriteHandleLine(DWORD which, std::string_view line);
  // Opens `path` with `disposition` for reading and writing, other
  // programs allowed only `share`, and locks byte 0, waiting out another
  // program's hold as OpenExclusive does.
  Status OpenLocked(std::string_view path, DWORD disposition, DWORD share, std::unique_ptr<File>* file);

  Status CreateFile(std::string_view path, DWORD disposition, DWORD share, std::unique_ptr<File>* file);

  WindowsPaths paths_;
  int lock_wait_ms_;
};

void WindowsEnv::ClearConsole() {
  // Only a real console is cleared; redirected output gets nothing.
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (out == nullptr || out == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(out, &info)) return;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  const COORD home = {0, 0};
  DWORD done = 0;
  ::FillConsoleOutputCharacterW(out, L' ', cells, home, &done);
  ::FillConsoleOutputAttribute(out, info.wAttributes, cells, home, &done);
  ::SetConsoleCursorPosition(out, home);
}

void WindowsEnv::WriteLine(std::string_view line) { WriteHandleLine(STD_OUTPUT_HANDLE, line); }

void WindowsEnv::WriteHandleLine(DWORD which, std::string_view line) {
  // The bytes as they are, each line ended by LF as on every host: a
  // console shows them in its (OEM) code page, a redirected output gets
  // them unchanged. No C runtime stream is involved, so no text mode adds
  // CRs.
  const HANDLE out = ::GetStdHandle(which);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  std::string text(line);
  text.push_back('\n');
  std::string_view rest = text;
  while (!rest.empty()) {
    DWORD n = 0;
    if (!::WriteFile(out, rest.data(), static_cast<DWORD>(rest.size()), &n, nullptr) || n == 0) return;
    rest.remove_prefix(n);
  }
}

Status WindowsEnv::OpenRead(std::string_view path, std::unique_ptr<File>* file) {
  const std::string host = paths_.Map(path);
  if (host.empty()) return WinStatus(host, ERROR_FILE_NOT_FOUND);
  const HANDLE h = ::CreateFileW(Wide(host).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError(host);
  *file = std::make_unique<WindowsFile>(h, host);
  return Status::Ok();
}

Status WindowsEnv::OpenExclusive(std::string_view path, std::unique_ptr<File>* file) {
  return OpenLocked(path, OPEN_EXISTING, 0, file);
}

// Other programs are denied access (apart from `share`), and byte 0 is
// locked as well: the byte that the Unix Squish tools lock, so that under
// Wine, where the lock is a real fcntl lock, they keep out of each other's
// way too. Another program's hold is waited out for some seconds, as those
// tools wait.
Status WindowsEnv::OpenLocked(std::string_view path, DWORD disposition, DWORD share, std::unique_ptr<File>* file) {
  const std::string host = paths_.Map(path);
  if (host.empty()) return WinStatus(host, ERROR_FILE_NOT_FOUND);
  const std::wstring wide = Wide(host);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lock_wait_ms_);
  const auto wait_or_fail = [&](DWORD err) {
    if ((err != ERROR_SHARING_VIOLATION && err != ERROR_LOCK_VIOLATION) || std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return true;
  };
  for (;;) {
    // A reparse point (a symbolic link) is opened as itself, not followed,
    // so that it can be refused.
    const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, disposition,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD err = ::GetLastError();
      if (wait_or_fail(err)) continue;
      if (err == ERROR_SHARING_VIOLATION) return Status::AtPath(Code::kLocked, host, "locked by another program");
      return WinStatus(host, err);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      ::CloseHandle(h);
      return Status::AtPath(Code::kError, host, "is a symbolic link");
    }
    OVERLAPPED at{};
    if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      *file = std::make_unique<WindowsFile>(h, host, true);
      return Status::Ok();
    }
    const DWORD err = ::GetLastError();
    ::CloseHandle(h);
    if (wait_or_fail(err)) continue;
    if (err == ERROR_LOCK_VIOLATION) return Status::AtPath(Code::kLocked, host, "locked by another program");
    return WinStatus(host, err);
  }
}

// The writers rename or remove the file while they hold it, so that much
// is shared; every other open is kept out by the share mode, and the
// name's file is the one locked.
Status WindowsEnv::OpenOrCreateLocked(std::string_view path, std::unique_ptr<File>* file) {
  return OpenLocked(path, OPEN_ALWAYS, FILE_SHARE_DELETE, file);
}

std::string WindowsEnv::GetEnvVar(std::string_view name) {
  const std::wstring wide = Wide(name);
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD n = ::GetEnvironmentVariableW(wide.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return {};
    if (n < value.size()) {
      value.resize(n);
      return Narrow(value);
    }
    value.resize(n);
  }
}

Status WindowsEnv::Rename(std::string_view from, std::string_view to) {
  const std::string host_from = paths_.Map(from);
  const std::string host_to = paths_.Map(to);
  if (host_from.empty()) return WinStatus(host_from, ERROR_FILE_NOT_FOUND);
  if (host_to.empty()) return WinStatus(host_to, ERROR_PATH_NOT_FOUND);
  // Without MOVEFILE_REPLACE_EXISTING a taken name (in any letter case)
  // fails; a symbolic link is moved as itself.
  if (::MoveFileExW(Wide(host_from).c_str(), Wide(host_to).c_str(), 0)) return Status::Ok();
  const DWORD err = ::GetLastError();
  return WinStatus(err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS ? host_to : host_from, err);
}

Status WindowsEnv::RenameReplacing(std::string_view from, std::string_view to) {
  const std::string host_from = paths_.Map(from);
  const std::string host_to = paths_.Map(to);
  if (host_from.empty()) return WinStatus(host_from, ERROR_FILE_NOT_FOUND);
  if (host_to.empty()) return WinStatus(host_to, ERROR_PATH_NOT_FOUND);
  // The name is swapped over; the file it named is not written into, so
  // its other hard links keep their content. A file that is open (Wine:
  // by anyone) cannot be replaced and the call fails.
  if (::MoveFileExW(Wide(host_from).c_str(), Wide(host_to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return Status::Ok();
  }
  const DWORD err = ::GetLastError();
  return WinStatus(err == ERROR_FILE_NOT_FOUND ? host_from : host_to, err);
}

Status WindowsEnv::Stat(std::string_view path, EntryInfo* info) {
  const std::string host = paths_.Map(path);
  if (host.empty()) return WinStatus(host, ERROR_FILE_NOT_FOUND);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(Wide(host).c_str(), GetFileExInfoStandard, &data)) return LastError(host);
  const DWORD a = data.dwFileAttributes;
  info->kind = (a & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::kLink
               : (a & FILE_ATTRIBUTE_DIRECTORY)   ? EntryKind::kDirectory
               : (a & FILE_ATTRIBUTE_DEVICE)      ? EntryKind::kOther
                                                  : EntryKind::kFile;
  info->size = info->kind == EntryKind::kFile
                   ? (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow
                   : 0;
  return Status::Ok();
}

Status WindowsEnv::DirectoryId(std::string_view path, std::string* id) {
  // A trailing separator names the same directory.
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
  const std::string host = paths_.Map(path);
  if (host.empty()) return WinStatus(host, ERROR_FILE_NOT_FOUND);
  // A directory opens only with backup semantics; the handle follows
  // reparse points to the directory they lead to.
  HANDLE h = ::CreateFileW(Wide(host).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError(host);
  BY_HANDLE_FILE_INFORMATION info;
  const BOOL got = ::GetFileInformationByHandle(h, &info);
  const DWORD err = got ? 0 : ::GetLastError();
  ::CloseHandle(h);
  if (!got) return WinStatus(host, err);
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return Status::Error(Code::kError, host + ": not a directory");
  *id = std::to_string(info.dwVolumeSerialNumber) + ":" +
        std::to_string((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
  return Status::Ok();
}

// Termination held: Ctrl-C and Ctrl-Break (and the console's close, log-off
// and shut-down events) are noted by the handler while a hold lasts and
// acted on when the last hold ends. The handler runs on a thread of its
// own, hence the atomics.
std::atomic<int> g_hold_depth{0};
std::atomic<bool> g_held_event{false};

BOOL WINAPI HoldingCtrlHandler(DWORD event) {
  if (g_hold_depth.load() == 0) return FALSE;  // the usual ending
  g_held_event.store(true);
  (void)event;
  return TRUE;
}

void WindowsEnv::HoldTermination() {
  if (g_hold_depth.fetch_add(1) > 0) return;
  ::SetConsoleCtrlHandler(HoldingCtrlHandler, TRUE);
}

void WindowsEnv::ReleaseTermination() {
  int depth = g_hold_depth.load();
  while (depth > 0 && !g_hold_depth.compare_exchange_weak(depth, depth - 1)) {
  }
  if (depth != 1) return;
  ::SetConsoleCtrlHandler(HoldingCtrlHandler, FALSE);
  // An event that came while held ends the run as it would have then.
  if (g_held_event.exchange(false)) ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

Status WindowsEnv::CreateFile(std::string_view path, DWORD disposition, DWORD share, std::unique_ptr<File>* file) {
  const std::string host = paths_.Map(path);
  if (host.empty()) return WinStatus(host, ERROR_FILE_NOT_FOUND);
  const HANDLE h = ::CreateFileW(Wide(host).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError(host);
  *file = std::make_unique<WindowsFile>(h, host);
  return Status::Ok();
}

Status WindowsEnv::Remove(std::string_view path) {
  const std::string host = paths_.Map(path);
  if (host.empty()) return WinStatus(host, ERROR_FILE_NOT_FOUND);
  if (!::DeleteFileW(Wide(host).c_str())) return LastError(host);
  return Status::Ok();
}

Status WindowsEnv::OpenListing(std::string_view pattern, std::uint8_t mask, std::unique_ptr<Listing>* listing) {
  const std::string host = paths_.Map(pattern);
  if (host.empty()) return WinStatus(host, ERROR_FILE_NOT_FOUND);
  const std::size_t last_at = LastComponentAt(host);
  const std::string last = host.substr(last_at);
  // A name without wildcards is looked up as it is; for wildcards the
  // whole directory is read.
  const bool exact = !HasWildcards(last);
  if (exact && last.empty()) return WinStatus(host, ERROR_FILE_NOT_FOUND);
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirst(exact ? host : host.substr(0, last_at) + "*", &data);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    if (exact) return WinStatus(host, err);
    // Only a drive's root lacks "." and "..": nothing there is no match.
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_NO_MORE_FILES) return NoMatch(host);
    const Status s = WinStatus(host.substr(0, last_at), err);
    return s.code == Code::kFileNotFound ? s.WithCode(Code::kPathNotFound) : s;
  }
  auto found = std::make_unique<FindListing>(find, data, host, last_at, mask);
  Status s = found->Start();
  // A directory, or an entry the mask leaves out, is not there for a
  // listing of files.
  if (exact && s.code == Code::kNoMatch) return WinStatus(host, ERROR_FILE_NOT_FOUND);
  if (s.ok()) *listing = std::move(found);
  return s;
}

}  // namespace

std::unique_ptr<Env> NewHostEnv(HostEnvOptions options) { return std::make_unique<WindowsEnv>(std::move(options)); }

HostFamily ThisHostFamily() { return HostFamily::kWindows; }

}  // namespace platform
