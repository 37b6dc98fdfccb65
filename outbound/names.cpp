#include "outbound/names.h"

#include <array>

#include "common/text.h"

namespace outbound {

namespace {

// The day codes by their two letters, capitals, each 'A'..'Z' as 0..25.
constexpr std::array<bool, 26 * 26> kDayCodes = [] {
  std::array<bool, 26 * 26> table{};
  for (const std::string_view code : kArcMailDayCodes) table[(code[0] - 'A') * 26 + (code[1] - 'A')] = true;
  return table;
}();

// True when `a` and `b` (in any letter case) are one of the day codes.
bool IsDayCode(char a, char b) {
  // Each letter as 0..25 in either case (clearing bit 5 makes small
  // letters capitals); any other byte is no letter of a code.
  const unsigned ua = static_cast<unsigned char>(a);
  const unsigned ub = static_cast<unsigned char>(b);
  const unsigned la = (ua & ~0x20u) - 'A';
  const unsigned lb = (ub & ~0x20u) - 'A';
  if (la >= 26 || lb >= 26) return false;
  return kDayCodes[la * 26 + lb];
}

// The characters that end an extension from its left: ".", "\\" and ":".
constexpr std::array<bool, 256> kEndsExtension = [] {
  std::array<bool, 256> table{};
  table['.'] = table['\\'] = table[':'] = true;
  return table;
}();

bool EndsExtension(char c) { return kEndsExtension[static_cast<unsigned char>(c)]; }

}  // namespace

bool IsArcMailName(std::string_view name) {
  const std::size_t size = name.size();
  // Most names have an extension of three characters: when the fourth from
  // the end is a dot and none of the last three ends an extension, the
  // answer lies in the first two of them.
  if (size >= 4 && name[size - 4] == '.' && !EndsExtension(name[size - 3]) && !EndsExtension(name[size - 2]) &&
      !EndsExtension(name[size - 1])) {
    return IsDayCode(name[size - 3], name[size - 2]);
  }
  // The extension: after the last "." that no backslash or ":" follows. (One
  // loop from the end: find_last_of would call memchr per character.)
  std::size_t i = size;
  while (i > 0 && !EndsExtension(name[i - 1])) --i;
  if (i == 0 || name[i - 1] != '.') return false;
  if (size - i < 2) return false;
  return IsDayCode(name[i], name[i + 1]);
}

int Base32Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'V') return c - 'A' + 10;
  if (c >= 'a' && c <= 'v') return c - 'a' + 10;
  return -1;
}

bool DecodeBoxName(std::string_view base, std::string_view ext, fido::FidoAddress* address) {
  if (base.size() != 8 || ext.size() < 3) return false;
  if (ext.size() != 3 && common::UpperAsciiChar(ext[3]) != 'H') return false;
  int d[10];
  for (int i = 0; i < 10; ++i) {
    d[i] = Base32Digit(i < 8 ? base[i] : ext[i - 7]);
    if (d[i] < 0) return false;
  }
  address->Zone = static_cast<std::uint16_t>(d[0] * 32 + d[1]);
  address->Net = static_cast<std::uint16_t>(d[2] * 1024 + d[3] * 32 + d[4]);
  address->Node = static_cast<std::uint16_t>(d[5] * 1024 + d[6] * 32 + d[7]);
  address->Point = static_cast<std::uint16_t>(d[8] * 32 + d[9]);
  return true;
}

bool IsHoldBoxName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && name.size() - dot == 4;
}

bool DecodeBoxDirName(std::string_view name, fido::FidoAddress* address) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  return DecodeBoxName(name.substr(0, dot), name.substr(dot), address);
}

}  // namespace outbound
