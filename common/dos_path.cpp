#include "common/dos_path.h"

#include <bit>
#include <cstdint>

#include "common/endian.h"

namespace common {

std::string WithSeparator(std::string_view dir) {
  std::string result(dir);
  if (result.empty() || (result.back() != '\\' && result.back() != '/')) result.push_back('\\');
  return result;
}

namespace {

// The high bit of each byte of `word` that is "\\", "/" or ":", and no other.
std::uint64_t SeparatorBytes(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  // Exact per byte: no sum carries into the next byte.
  const auto zero_bytes = [](std::uint64_t x) { return ~(((x & kLow7) + kLow7) | x | kLow7); };
  return zero_bytes(word ^ (kOnes * '\\')) | zero_bytes(word ^ (kOnes * '/')) | zero_bytes(word ^ (kOnes * ':'));
}

bool IsSeparator(std::uint8_t c) { return c == '\\' || c == '/' || c == ':'; }

}  // namespace

std::string_view DirOf(std::string_view path) {
  // Eight bytes at a time from the end, the last separator among them
  // found by bit arithmetic: this runs for every file a flow file names,
  // and a name is mostly longer than eight bytes.
  std::size_t i = path.size();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(path.data());
  while (i >= 8) {
    const std::uint8_t* at = bytes + i - 8;
    const std::uint64_t found = SeparatorBytes(DecodeFixed32(at) | std::uint64_t{DecodeFixed32(at + 4)} << 32);
    // The first byte of the word is its lowest: the last separator is the
    // highest bit found.
    if (found != 0) return path.substr(0, i - 8 + static_cast<std::size_t>(63 - std::countl_zero(found)) / 8 + 1);
    i -= 8;
  }
  while (i > 0 && !IsSeparator(bytes[i - 1])) --i;
  return path.substr(0, i);
}

}  // namespace common
