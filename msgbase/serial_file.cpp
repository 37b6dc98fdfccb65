#include "msgbase/serial_file.h"

#include <cstdio>
#include <memory>

namespace msgbase {

std::optional<std::uint32_t> ParseSerialText(std::string_view text) {
  if (text.size() < 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text.substr(0, 8)) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

std::uint32_t SerialFile::Reserve(std::uint32_t wanted, std::uint32_t count) {
  // The lock lives on a file that is never replaced: a lock on tally.sid
  // itself would go with the old file when the new one is renamed over
  // it, and a host that cannot replace an open file could not rename at
  // all while the lock is held.
  std::unique_ptr<platform::File> lock;
  if (!env_.OpenOrCreateLocked(path_ + kSerialLockSuffix, &lock).ok()) {
    return FirstSerial(wanted, std::nullopt, count);
  }

  std::string text;
  const platform::Status read = platform::ReadWholeFile(env_, path_, &text);
  if (!read.ok() && read.code != platform::Code::kFileNotFound) {
    // What earlier runs used is unknown; the file is left for a run that
    // can read it rather than replaced with a serial that may be lower.
    lock->Close();
    return FirstSerial(wanted, std::nullopt, count);
  }
  const std::uint32_t first = FirstSerial(wanted, read.ok() ? ParseSerialText(text) : std::nullopt, count);
  char line[16];
  std::snprintf(line, sizeof line, "%08x\n", static_cast<unsigned>(first + (count - 1)));
  WriteLast(std::string_view(line, 9));
  lock->Close();
  return first;
}

void SerialFile::WriteLast(std::string_view line) {
  const std::string temp = path_ + kSerialTempSuffix;
  // From the new file's making to its rename, a signal would leave it
  // behind: none ends the run in between.
  platform::TerminationHold hold(env_);
  // A temporary left by a run that was cut short is only a name: it goes,
  // and the new file is made afresh, so that nothing is written into a
  // file that another name shares.
  env_.Remove(temp);
  std::unique_ptr<platform::File> file;
  if (!env_.CreateExclusive(temp, &file).ok()) return;
  const platform::Status wrote = file->Write({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
  const platform::Status closed = file->Close();
  file.reset();
  if (!wrote.ok() || !closed.ok() || !env_.RenameReplacing(temp, path_).ok()) env_.Remove(temp);
}

}  // namespace msgbase
