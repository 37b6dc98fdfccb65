// The MSGID serials that runs on this machine used, kept in a small text
// file (beside tally.ctl): one line of 8 hexadecimal digits, the last
// serial used. Runs take the file's lock (the one OpenExclusive takes)
// while they read and update it, so that runs at the same moment each get
// a block of their own.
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

class SerialFile : public SerialStore {
 public:
  // `path` names the file; it is made when a run first reserves serials.
  SerialFile(platform::Env& env, std::string path) : env_(env), path_(std::move(path)) {}

  // Reads the last serial used, picks the run's first serial and writes
  // the block's last one back. A file that is missing or holds no serial
  // counts as empty; one that cannot be opened (locked for too long) or
  // read counts as empty and is left as it is; a failed write leaves the
  // run its serials all the same.
  std::uint32_t Reserve(std::uint32_t wanted, std::uint32_t count) override;

 private:
  platform::Env& env_;
  const std::string path_;
};

// The serial that the file's text holds: its first 8 characters as
// hexadecimal digits (either case); nothing when they are not.
std::optional<std::uint32_t> ParseSerialText(std::string_view text);

}  // namespace msgbase

#endif  // TALLY_MSGBASE_SERIAL_FILE_H_
