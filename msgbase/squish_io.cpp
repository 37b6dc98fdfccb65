#include "msgbase/squish_io.h"

#include <array>
#include <string>

namespace msgbase {

platform::Status ReadAt(platform::File& f, std::uint64_t offset, std::span<std::uint8_t> out) {
  std::uint64_t at = offset;
  while (!out.empty()) {
    std::size_t done = 0;
    if (platform::Status s = f.ReadAt(at, out, &done); !s.ok()) return s;
    if (done == 0) {
      return platform::Status::Error(platform::Code::kError,
                                     "file ends at " + std::to_string(at) + ", " + std::to_string(out.size()) +
                                         " bytes short of a read at " + std::to_string(offset));
    }
    out = out.subspan(done);
    at += done;
  }
  return platform::Status::Ok();
}

platform::Status WriteAt(platform::File& f, std::uint64_t offset, std::span<const std::uint8_t> data) {
  if (platform::Status s = f.Seek(offset); !s.ok()) return s;
  return f.Write(data);
}

platform::Status ReadBaseHeader(platform::File& f, SquishBaseHeader* base) {
  std::array<std::uint8_t, kSquishBaseHeaderSize> bytes;
  if (platform::Status s = ReadAt(f, 0, bytes); !s.ok()) return s;
  DecodeBaseHeader(bytes, base);
  return platform::Status::Ok();
}

platform::Status WriteBaseHeader(platform::File& f, const SquishBaseHeader& base) {
  return WriteAt(f, 0, EncodeBaseHeader(base));
}

platform::Status ReadFrameHeader(platform::File& f, std::uint64_t offset, SquishFrameHeader* frame) {
  std::array<std::uint8_t, kSquishFrameHeaderSize> bytes;
  if (platform::Status s = ReadAt(f, offset, bytes); !s.ok()) return s;
  DecodeFrameHeader(bytes, frame);
  return platform::Status::Ok();
}

}  // namespace msgbase
