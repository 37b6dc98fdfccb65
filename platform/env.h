// Env is the only way the program reaches the operating system: console,
// clock, files and directory listings. Every path handed to Env is written
// DOS-style ("\" separators, maybe a drive letter, any letter case); the
// host's implementation, made by NewHostEnv, maps it onto the host (see
// host_path.h). Tests wrap an Env in TestEnv, which fixes the clock,
// captures the console and can make the Nth call of a kind fail.
//
// A failed call's Status keeps the system's reason with the host path, as
// in "/home/fido/netmail: Permission denied", and the host path on its own.
#ifndef TALLY_PLATFORM_ENV_H_
#define TALLY_PLATFORM_ENV_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Outcomes of file and listing calls. The callers act differently on each.
enum class Code {
  kOk,
  kNoMatch,       // a listing found no entry matching the pattern
  kFileNotFound,  // the named file does not exist (its directory does)
  kPathNotFound,  // a directory on the way does not exist
  kEnd,           // a listing has no more entries
  kExists,        // an exclusive create found the name taken
  kLocked,        // another program holds the file
  kError,         // anything else: access denied, disk full, device error
};

struct Status {
  Code code = Code::kOk;
  std::string message;
  // The host path the failure concerns; empty when it concerns none (an
  // unmapped drive, an injected failure).
  std::string host_path;

  bool ok() const { return code == Code::kOk; }
  static Status Ok() { return {}; }
  static Status Error(Code code, std::string message) { return {code, std::move(message), {}}; }
  // A failure at `host_path`; the message reads "<host path>: <reason>".
  static Status AtPath(Code code, std::string host_path, std::string_view reason) {
    std::string message = host_path + ": " + std::string(reason);
    return {code, std::move(message), std::move(host_path)};
  }
  // The same failure (message and host path) under another code.
  Status WithCode(Code other) const {
    Status s = *this;
    s.code = other;
    return s;
  }
};

// A broken-down local date and time.
struct LocalTime {
  int year = 1980;
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int weekday = 0;  // 0 = Sunday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

// DOS attribute bits of a listed entry, and of the mask that selects them.
enum Attribute : std::uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

// The mask that selects every kind of file (and no directory).
inline constexpr std::uint8_t kAllFiles = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

// A listing mask bit for callers that open every listed file anyway and
// ask the open file for its size and time: a host may then leave an
// entry's size, time and attributes other than the directory bit unknown
// (DirEntry::described false), which spares a lookup per entry.
inline constexpr std::uint8_t kListNamesOnly = 0x80;

struct DirEntry {
  std::string name;  // the name as the host stores it, no directory
  std::uint64_t size = 0;
  std::uint8_t attributes = 0;
  LocalTime written;  // local date and time of the last write (files)
  // False when only the name (and whether it is a directory) is known: a
  // listing asked with kListNamesOnly.
  bool described = true;
};

// An open file of bytes. Every call reports its outcome; a file is closed
// when the object goes away, and Close() reports a failed flush.
class File {
 public:
  virtual ~File() = default;
  // Reads up to buf.size() bytes at the current position; *done is 0 at
  // the end of the file.
  virtual Status Read(std::span<std::uint8_t> buf, std::size_t* done) = 0;
  // Reads up to buf.size() bytes from `offset` on, as one call where the
  // host has a positioned read; *done is 0 at the end of the file. The
  // current position is unspecified afterwards: a Read or Write that
  // follows needs a Seek first. This fallback seeks and then reads.
  virtual Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> buf, std::size_t* done);
  // Writes all of `data` at the current position, or fails.
  virtual Status Write(std::span<const std::uint8_t> data) = 0;
  virtual Status Seek(std::uint64_t offset) = 0;
  virtual Status Size(std::uint64_t* size) = 0;
  virtual Status Truncate(std::uint64_t size) = 0;
  // The local date and time of the file's last write.
  virtual Status LastWriteTime(LocalTime* time) = 0;
  virtual Status Close() = 0;
};

// A directory listing in the manner of FindFirst/FindNext. Env::OpenListing
// reports whether there is anything to list; a Listing that it hands out
// holds at least one entry. Next gives the entries in turn with kOk, then
// kEnd; kError when reading the listing fails.
class Listing {
 public:
  virtual ~Listing() = default;
  virtual Status Next(DirEntry* entry) = 0;
};

// What stands at a path, as Env::Stat sees it (a symbolic link is not
// followed).
enum class EntryKind { kFile, kDirectory, kLink, kOther };

struct EntryInfo {
  EntryKind kind = EntryKind::kFile;
  std::uint64_t size = 0;  // of a file; 0 otherwise
};

class Env {
 public:
  virtual ~Env() = default;

  // Console.
  virtual void ClearConsole() = 0;
  virtual void WriteLine(std::string_view line) = 0;

  // The current local date and time.
  virtual LocalTime Now() = 0;
  // Minutes east of UTC that the host's time zone gives the local time
  // `local` (summer time included); 0 when the host cannot tell. For time
  // stamps that must say their zone.
  virtual int UtcOffsetMinutes(const LocalTime& local);

  // Host path mapping: paths on drive `letter` ("C") live under host_dir.
  // Without a mapping such paths do not exist, and the first use of the
  // drive in a run writes one console line naming the missing key.
  virtual void MapDrive(char letter, std::string host_dir) = 0;
  // True when paths on drive `letter` lead somewhere on this host: on a
  // host with drive letters always (an unmapped letter is the real drive),
  // elsewhere only once MapDrive has mapped it. Asking writes no notice.
  virtual bool DriveReachable(char letter) = 0;

  // Opens an existing file for reading.
  virtual Status OpenRead(std::string_view path, std::unique_ptr<File>* file) = 0;
  // Opens an existing file for reading and writing with other programs kept
  // out (a lock that cooperating programs honour). kFileNotFound when it
  // does not exist, kLocked when another program holds it.
  virtual Status OpenExclusive(std::string_view path, std::unique_ptr<File>* file) = 0;
  // Creates a file, or empties an existing one, for reading and writing.
  virtual Status Create(std::string_view path, std::unique_ptr<File>* file) = 0;
  // Creates a new file; kExists when the name is taken (in any letter case).
  virtual Status CreateExclusive(std::string_view path, std::unique_ptr<File>* file) = 0;
  virtual Status Remove(std::string_view path) = 0;

  // Lists the entries that the last component of `pattern` matches (DOS
  // wildcards "*" and "?", letter case ignored). Normal files are always
  // listed; hidden, system and directory entries only when `mask` holds
  // their bit. Every outcome of the first lookup comes from here: kOk (and
  // *listing, whose first Next gives the first entry) when something
  // matches, else kNoMatch (nothing matches the wildcards), kFileNotFound
  // (a name without wildcards that is not there), kPathNotFound (the
  // directory is not there) or kError (the directory cannot be read).
  // Callers use ForEachEntry.
  virtual Status OpenListing(std::string_view pattern, std::uint8_t mask,
                             std::unique_ptr<Listing>* listing) = 0;
  // Looks up one file by a name without wildcards, as a listing of that
  // name with hidden and system files included (directories not) would
  // give it: kOk with *entry, else the listing's outcome (kFileNotFound,
  // kPathNotFound, kError). A last component with wildcards gives the
  // first entry of that listing (or kNoMatch), as FindFirstFile does.
  // This one opens a listing; a host may answer without one, for the
  // scans that look up a file per line they read.
  virtual Status FindFile(std::string_view path, DirEntry* entry);

  // Standard error: one line of diagnostics for people, apart from the
  // console.
  virtual void WriteError(std::string_view line) = 0;
  // True when the console (standard output) is a terminal.
  virtual bool IsOutputTerminal() = 0;
  // The value of the environment variable `name`; empty when it is unset.
  virtual std::string GetEnvVar(std::string_view name) = 0;
  // The host path that `path` stands for, for messages only: the existing
  // entry (in any letter case) or the path as it would be created. When a
  // directory on the way is missing or cannot be read, the text says so
  // ("/home/fido/out: No such file or directory").
  virtual std::string HostPathText(std::string_view path) = 0;
  // The host path of `path` for a library that opens the file itself (a
  // database): the existing entry in any letter case, or the path as it
  // would be created. Fails when a directory on the way is missing or
  // cannot be read, or a drive letter is not mapped.
  virtual Status HostPath(std::string_view path, std::string* host) = 0;

  // Files that other programs must never see half-made, and runs that must
  // not be cut short in the middle of a change. Promises that hold for
  // every Env: CreateExclusive never follows a symbolic link (a link of
  // that name, even a dangling one, is kExists), and Remove removes a link
  // itself, never what it points to.

  // Renames `from` to `to` in the same directory without ever replacing:
  // kExists when `to` is taken (in any letter case), kFileNotFound when
  // `from` is not there. Names are renamed as they stand; a symbolic link
  // is moved, not followed.
  virtual Status Rename(std::string_view from, std::string_view to) = 0;
  // Renames `from` to `to` in the same directory, replacing a file that
  // `to` names (found in any letter case) in one step: a reader meets the
  // old file or the new one, never neither, and other names of the old
  // file (hard links) keep its content. kFileNotFound when `from` is not
  // there; kError when `to` is a directory or cannot be replaced (a host
  // may refuse to replace a file that is open). A symbolic link at `to` is
  // replaced itself, never followed.
  virtual Status RenameReplacing(std::string_view from, std::string_view to) = 0;
  // Opens `path` for reading and writing, creating it when it does not
  // exist (never emptying it), and takes the lock that OpenExclusive takes,
  // waiting for it as OpenExclusive does (kLocked when the wait ends). The
  // name is looked up afresh, as Stat does, so that what the update then
  // decides from the directory's names is not from an earlier listing. A
  // symbolic link of that name is refused (kError), never followed. The
  // file handed out was still under `path` when the lock was granted, so
  // that a run that renames or removes the file while holding the lock
  // never leaves another run locking a file that has moved away.
  virtual Status OpenOrCreateLocked(std::string_view path, std::unique_ptr<File>* file) = 0;
  // What stands at `path` now, looked up afresh (no cached listing
  // answers): kOk with *info, kFileNotFound, kPathNotFound or kError.
  virtual Status Stat(std::string_view path, EntryInfo* info) = 0;
  // Sets *id to a text that names the directory at `path` itself, whatever
  // way the path spells it (letter case, separators, ".." steps, symbolic
  // links): two paths give the same id exactly when they lead to the same
  // directory. kOk with *id; kFileNotFound or kPathNotFound when nothing is
  // there; kError for anything else (a file included).
  virtual Status DirectoryId(std::string_view path, std::string* id) = 0;
  // Keeps the signals that end a run from the console or the system
  // (interrupt, terminate, hang-up) from taking effect until the matching
  // ReleaseTermination. Holds nest; when the last one is released, a
  // signal that came meanwhile ends the run as it would have.
  virtual void HoldTermination() = 0;
  virtual void ReleaseTermination() = 0;
};

// Holds termination (Env::HoldTermination) for its lifetime.
class TerminationHold {
 public:
  explicit TerminationHold(Env& env) : env_(env) { env_.HoldTermination(); }
  ~TerminationHold() { env_.ReleaseTermination(); }
  TerminationHold(const TerminationHold&) = delete;
  TerminationHold& operator=(const TerminationHold&) = delete;

 private:
  Env& env_;
};

// How the host's Env is set up.
struct HostEnvOptions {
  // The host directory that relative paths start from; empty: the current
  // directory of the process.
  std::string base_dir;
  // How long OpenExclusive waits for another program's lock.
  int lock_wait_ms = 5000;
  // Receives the console lines that the Env writes of its own accord (the
  // notice about an unmapped drive); unset: its own WriteLine.
  std::function<void(std::string_view)> notice;
};

// The Env of the host the program was built for.
std::unique_ptr<Env> NewHostEnv(HostEnvOptions options = {});

// The kind of system this program was built for, for files whose
// contents depend on it.
enum class HostFamily { kPosix, kWindows };
HostFamily ThisHostFamily();
// The same with relative paths starting at host directory `base_dir`.
std::unique_ptr<Env> NewHostEnv(std::string base_dir);

// Reads the rest of an open file into `contents`. When a read fails,
// `contents` holds the bytes read before the failure.
Status ReadAll(File& file, std::string* contents);

// Reads a whole file into `contents`. When the file cannot be opened,
// `contents` is empty; when a read fails, it holds the bytes read before
// the failure, so that a caller may keep what came whole.
Status ReadWholeFile(Env& env, std::string_view path, std::string* contents);

// Lists `pattern` (as Env::OpenListing) and calls `fn` for each entry in
// turn until it returns false or the listing ends. The one error channel of
// a listing: kOk when the listing ran to its end (or `fn` stopped it) after
// at least one entry; kNoMatch, kFileNotFound or kPathNotFound when there
// was nothing to list (`fn` was not called); kError (with the system's
// reason) when opening or reading the listing failed, whether before or
// after some entries.
Status ForEachEntry(Env& env, std::string_view pattern, std::uint8_t mask,
                    const std::function<bool(const DirEntry&)>& fn);

// Looks `path` up as a listing would (wildcards allowed, first match
// counts, hidden and system files included, directories not) and gives the
// first entry found. Fails as ForEachEntry does.
Status FindFirstFile(Env& env, std::string_view path, DirEntry* entry);

}  // namespace platform

#endif  // TALLY_PLATFORM_ENV_H_
