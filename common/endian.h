// Little-endian encoding of the binary formats (FTS-0001 stored messages,
// Squish bases): fields are written and read byte by byte, least
// significant byte first, never by copying structs.
#ifndef TALLY_COMMON_ENDIAN_H_
#define TALLY_COMMON_ENDIAN_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common {

inline void EncodeFixed16(std::uint8_t* dst, std::uint16_t v) {
  dst[0] = static_cast<std::uint8_t>(v);
  dst[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void EncodeFixed32(std::uint8_t* dst, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) dst[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint16_t DecodeFixed16(const std::uint8_t* src) {
  return static_cast<std::uint16_t>(src[0] | (src[1] << 8));
}
inline std::uint32_t DecodeFixed32(const std::uint8_t* src) {
  return static_cast<std::uint32_t>(src[0]) | (static_cast<std::uint32_t>(src[1]) << 8) |
         (static_cast<std::uint32_t>(src[2]) << 16) | (static_cast<std::uint32_t>(src[3]) << 24);
}

// Appends fields to a byte vector.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>* out) : out_(out) {}
  void U16(std::uint16_t v);
  void U32(std::uint32_t v);
  // The characters of `s` (at most `width`), then zero bytes up to `width`.
  void FixedString(std::string_view s, std::size_t width);
  void Bytes(std::string_view s);
  void Zeros(std::size_t n);

 private:
  std::vector<std::uint8_t>* out_;
};

// Reads fields from a byte span; reading past the end sets a failure flag
// and yields zeros, so callers check ok() once at the end.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}
  std::uint16_t U16();
  std::uint32_t U32();
  // A text field of `width` bytes: its bytes up to the first NUL, or the
  // whole field when it holds none.
  std::string FixedString(std::size_t width);
  void Skip(std::size_t n);
  bool ok() const { return ok_; }
  std::size_t position() const { return pos_; }

 private:
  bool Take(std::size_t n);
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace common

#endif  // TALLY_COMMON_ENDIAN_H_
