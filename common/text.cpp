#include "common/text.h"

namespace common {

std::string KeepFirst(std::string_view text, std::size_t max_len) {
  return std::string(text.substr(0, max_len));
}

void UpStr(std::string& s) {
  for (char& c : s) c = UpperAsciiChar(c);
}

std::string UpperCopy(std::string_view s) {
  std::string copy(s);
  UpStr(copy);
  return copy;
}

void TrimLeadingBlanks(std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  s.erase(0, first == std::string::npos ? s.size() : first);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAsciiChar(a[i]) != LowerAsciiChar(b[i])) return false;
  }
  return true;
}

}  // namespace common
