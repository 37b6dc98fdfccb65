#include "common/number.h"

namespace common {

namespace {

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

}  // namespace

bool ParseNumber(std::string_view text, std::int64_t* value) {
  *value = 0;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return false;  // empty, or only a sign or "$"
  std::int64_t result = 0;
  for (; i < text.size(); ++i) {
    const int d = DigitValue(text[i], base);
    if (d < 0) return false;
    result = result * base + d;
    if (result > 0xFFFFFFFFLL) return false;  // keeps the arithmetic in range
  }
  *value = negative ? -result : result;
  return true;
}

bool ParseWord(std::string_view text, std::uint16_t* value) {
  std::int64_t v = 0;
  *value = 0;
  if (!ParseNumber(text, &v) || v < 0 || v > 65535) return false;
  *value = static_cast<std::uint16_t>(v);
  return true;
}

}  // namespace common
