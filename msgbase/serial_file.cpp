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
  std::unique_ptr<platform::File> file;
  // Made empty when missing, and locked either way: a run that made it at
  // the same moment meets the same file.
  if (!env_.OpenOrCreateLocked(path_, &file).ok()) return FirstSerial(wanted, std::nullopt, count);

  std::string text;
  if (!platform::ReadAll(*file, &text).ok()) {
    // What earlier runs used is unknown; the file is left for a run that
    // can read it rather than overwritten with a serial that may be lower.
    file->Close();
    return FirstSerial(wanted, std::nullopt, count);
  }
  const std::uint32_t first = FirstSerial(wanted, ParseSerialText(text), count);
  char line[16];
  std::snprintf(line, sizeof line, "%08x\n", static_cast<unsigned>(first + (count - 1)));
  const std::string_view bytes(line, 9);
  // Written in place at the start, then cut, so that the file never holds
  // less than a whole line.
  if (file->Seek(0).ok() &&
      file->Write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}).ok()) {
    file->Truncate(bytes.size());
  }
  file->Close();
  return first;
}

}  // namespace msgbase
