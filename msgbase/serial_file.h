// The MSGID serials that runs on this machine used, kept in a small text
// file (beside tally.ctl): one line of 8 hexadecimal digits, the last
// serial used. Runs hold the lock of a file of its own beside it (the one
// OpenOrCreateLocked takes) while they read and update it, so that runs at
// the same moment each get a block of their own. The update writes a new
// file under a temporary name and renames it over the old one: the file
// is never written in place, so another name of it (a hard link) keeps
// its content, and a run cut short leaves the old line or the new one.
#ifndef TALLY_MSGBASE_SERIAL_FILE_H_
#define TALLY_MSGBASE_SERIAL_FILE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "msgbase/posting_header.h"
#include "platform/env.h"

namespace msgbase {

// The file's name, in the directory of tally.ctl.
inline constexpr char kSerialFileName[] = "tally.sid";
// Beside it: the name whose lock the update holds (an empty file that
// stays), and the name the new file is written under before it replaces
// the old one.
inline constexpr char kSerialLockSuffix[] = ".lock";
inline constexpr char kSerialTempSuffix[] = ".tmp";

class SerialFile : public SerialStore {
 public:
  // `path` names the file; it is made when a run first reserves serials.
  SerialFile(platform::Env& env, std::string path) : env_(env), path_(std::move(path)) {}

  // Reads the last serial used, picks the run's first serial and writes
  // the block's last one back. A file that is missing or holds no serial
  // counts as empty; when the lock cannot be had (held for too long) or
  // the file cannot be read, it counts as empty and is left as it is; a
  // failed write leaves the file as it was, no temporary behind, and the
  // run its serials all the same.
  std::uint32_t Reserve(std::uint32_t wanted, std::uint32_t count) override;

 private:
  // Puts `line` in place of the file's text, or leaves the file as it
  // was and no temporary behind.
  void WriteLast(std::string_view line);

  platform::Env& env_;
  const std::string path_;
};

// The serial that the file's text holds: its first 8 characters as
// hexadecimal digits (either case); nothing when they are not.
std::optional<std::uint32_t> ParseSerialText(std::string_view text);

}  // namespace msgbase

#endif  // TALLY_MSGBASE_SERIAL_FILE_H_
