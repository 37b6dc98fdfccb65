#include "report/cp437.h"

#include <cstdint>

namespace report {

std::string UpperHalfToUtf8(std::string_view text, std::span<const char16_t, 128> upper_half) {
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      out.push_back(c);
      continue;
    }
    // Every character of the upper half lies below U+10000: two or three
    // bytes of UTF-8.
    const char16_t u = upper_half[byte - 0x80];
    if (u < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (u >> 12)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
  return out;
}

std::string Cp437ToUtf8(std::string_view text) { return UpperHalfToUtf8(text, kCp437UpperHalf); }

}  // namespace report
