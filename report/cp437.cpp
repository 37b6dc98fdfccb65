#include "report/cp437.h"

#include <cstdint>

namespace report {

std::string UpperHalfToUtf8(std::string_view text, std::span<const char16_t, 128> upper_half) {
  // Text in ASCII, as most is, stays as it is: copied at once.
  std::size_t ascii = 0;
  while (ascii < text.size() && static_cast<std::uint8_t>(text[ascii]) < 0x80) ++ascii;
  if (ascii == text.size()) return std::string(text);
  std::string out;
  out.reserve(text.size() * 3);
  out.append(text.data(), ascii);
  for (const char c : text.substr(ascii)) {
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
