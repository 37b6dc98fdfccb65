// Test helper: report texts written in UTF-8 with box-drawing characters,
// turned into the code page 437 bytes that the reports hold.
#ifndef TALLY_TESTS_SUPPORT_BOX_TEXT_H_
#define TALLY_TESTS_SUPPORT_BOX_TEXT_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace report {

// Converts `utf8`: ASCII stays, the twelve frame characters become their
// code page 437 codes; anything else throws.
inline std::string Cp437(std::string_view utf8) {
  struct Box {
    char32_t code_point;
    char cp437;
  };
  static constexpr Box kBoxes[] = {
      {U'\u2554', '\xC9'}, {U'\u2557', '\xBB'}, {U'\u255A', '\xC8'}, {U'\u255D', '\xBC'},
      {U'\u2550', '\xCD'}, {U'\u2551', '\xBA'}, {U'\u2502', '\xB3'}, {U'\u2564', '\xD1'},
      {U'\u256A', '\xD8'}, {U'\u2567', '\xCF'}, {U'\u2560', '\xCC'}, {U'\u2563', '\xB9'},
  };
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<std::uint8_t>(utf8[i]);
    if (byte < 0x80) {
      out.push_back(utf8[i++]);
      continue;
    }
    if ((byte & 0xF0) != 0xE0 || i + 2 >= utf8.size()) throw std::invalid_argument("not a box character");
    const char32_t code_point = ((byte & 0x0Fu) << 12) | ((static_cast<std::uint8_t>(utf8[i + 1]) & 0x3Fu) << 6) |
                                (static_cast<std::uint8_t>(utf8[i + 2]) & 0x3Fu);
    i += 3;
    bool found = false;
    for (const Box& box : kBoxes) {
      if (box.code_point == code_point) {
        out.push_back(box.cp437);
        found = true;
      }
    }
    if (!found) throw std::invalid_argument("not a box character");
  }
  return out;
}

}  // namespace report

#endif  // TALLY_TESTS_SUPPORT_BOX_TEXT_H_
