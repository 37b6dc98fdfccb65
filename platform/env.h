// Env is the only way the program reaches the operating system: console,
// clock, files and directory listings. Every path handed to Env is written
// DOS-style ("\" separators, maybe a drive letter, any letter case); the
// implementation maps it onto the host (see host_path.h). Tests use
// TestEnv, which fixes the clock, captures the console and can make the
// Nth call of a kind fail.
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

  bool ok() const { return code == Code::kOk; }
  static Status Ok() { return {}; }
  static Status Error(Code code, std::string message) { return {code, std::move(message)}; }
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

struct DirEntry {
  std::string name;  // the name as the host stores it, no directory
  std::uint64_t size = 0;
  std::uint8_t attributes = 0;
  LocalTime written;  // local date and time of the last write (files)
};

// An open file of bytes. Every call reports its outcome; a file is closed
// when the object goes away, and Close() reports a failed flush.
class File {
 public:
  virtual ~File() = default;
  // Reads up to buf.size() bytes at the current position; *done is 0 at
  // the end of the file.
  virtual Status Read(std::span<std::uint8_t> buf, std::size_t* done) = 0;
  // Writes all of `data` at the current position, or fails.
  virtual Status Write(std::span<const std::uint8_t> data) = 0;
  virtual Status Seek(std::uint64_t offset) = 0;
  virtual Status Size(std::uint64_t* size) = 0;
  virtual Status Truncate(std::uint64_t size) = 0;
  // The local date and time of the file's last write.
  virtual Status LastWriteTime(LocalTime* time) = 0;
  virtual Status Close() = 0;
};

// A directory listing in the manner of FindFirst/FindNext. The first Next
// gives kOk with the first entry, or kNoMatch, kFileNotFound (a name
// without wildcards that does not exist), kPathNotFound or kError; later
// calls give kOk or kEnd, or kError.
class Listing {
 public:
  virtual ~Listing() = default;
  virtual Status Next(DirEntry* entry) = 0;
};

class Env {
 public:
  virtual ~Env() = default;

  // Console.
  virtual void ClearConsole() = 0;
  virtual void WriteLine(std::string_view line) = 0;

  // The current local date and time.
  virtual LocalTime Now() = 0;

  // Host path mapping: paths on drive `letter` ("C") live under host_dir.
  // Without a mapping such paths do not exist, and the first use of the
  // drive in a run writes one console line naming the missing key.
  virtual void MapDrive(char letter, std::string host_dir) = 0;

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
  // their bit.
  virtual Status OpenListing(std::string_view pattern, std::uint8_t mask,
                             std::unique_ptr<Listing>* listing) = 0;
};

// Reads the rest of an open file into `contents`.
Status ReadAll(File& file, std::string* contents);

// Reads a whole file into `contents`.
Status ReadWholeFile(Env& env, std::string_view path, std::string* contents);

// Lists `pattern` (as Env::OpenListing) and calls `fn` for each entry in
// turn until it returns false or the listing ends. The one error channel of
// a listing: kOk when the listing ran to its end (or `fn` stopped it) after
// at least one entry; kNoMatch, kFileNotFound or kPathNotFound when there
// was nothing to list; kError (with the system's reason) when opening or
// reading the listing failed, whether before or after some entries.
Status ForEachEntry(Env& env, std::string_view pattern, std::uint8_t mask,
                    const std::function<bool(const DirEntry&)>& fn);

// Looks `path` up as a listing would (wildcards allowed, first match
// counts, hidden and system files included, directories not) and gives the
// first entry found.
Status FindFirstFile(Env& env, std::string_view path, DirEntry* entry);

}  // namespace platform

#endif  // TALLY_PLATFORM_ENV_H_
