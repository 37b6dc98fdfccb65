#include "msgbase/squish_io.h"

#include <array>
#include <vector>

namespace msgbase {

bool ReadAt(platform::File& f, std::uint64_t offset, std::span<std::uint8_t> out) {
  if (!f.Seek(offset).ok()) return false;
  while (!out.empty()) {
    std::size_t done = 0;
    if (!f.Read(out, &done).ok() || done == 0) return false;
    out = out.subspan(done);
  }
  return true;
}

bool WriteAt(platform::File& f, std::uint64_t offset, std::span<const std::uint8_t> data) {
  return f.Seek(offset).ok() && f.Write(data).ok();
}

bool ReadBaseHeader(platform::File& f, SquishBaseHeader* base) {
  std::array<std::uint8_t, kSquishBaseHeaderSize> bytes;
  return ReadAt(f, 0, bytes) && DecodeBaseHeader(bytes, base);
}

bool WriteBaseHeader(platform::File& f, const SquishBaseHeader& base) {
  return WriteAt(f, 0, EncodeBaseHeader(base));
}

bool ReadFrameHeader(platform::File& f, std::uint64_t offset, SquishFrameHeader* frame) {
  std::array<std::uint8_t, kSquishFrameHeaderSize> bytes;
  return ReadAt(f, offset, bytes) && DecodeFrameHeader(bytes, frame);
}

}  // namespace msgbase
