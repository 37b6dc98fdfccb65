// ParseAddress on arbitrary text against a small model of the address rule
// written here: both must accept the same texts and give the same parts,
// and an accepted address must print back to a text that parses to it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fido/address.h"

namespace {

// A part: spaces, an optional sign, then decimal digits or "$" and
// hexadecimal digits, and nothing else; its value in 0..65535 ("-0" is 0).
std::optional<std::uint16_t> Part(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  bool minus = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    minus = s.front() == '-';
    s.remove_prefix(1);
  }
  unsigned base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : s) {
    unsigned d = 99;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    if (base == 16 && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    if (base == 16 && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    if (d >= base) return std::nullopt;
    v = std::min<std::uint64_t>(v * base + d, 1u << 20);
  }
  if (v > 65535 || (minus && v != 0)) return std::nullopt;
  return static_cast<std::uint16_t>(v);
}

// "zone:net/node.point", each part ended by the first of its separator, the
// point by the first "@" (a domain after it is dropped) or the end.
std::optional<fido::FidoAddress> Model(std::string_view text) {
  std::uint16_t parts[4];
  int k = 0;
  for (const char sep : {':', '/', '.', '@'}) {
    std::size_t end = text.find(sep);
    if (sep == '@' && end == std::string_view::npos) end = text.size();
    if (end == std::string_view::npos) return std::nullopt;
    const std::optional<std::uint16_t> v = Part(text.substr(0, end));
    if (!v) return std::nullopt;
    parts[k++] = *v;
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return fido::FidoAddress{parts[0], parts[1], parts[2], parts[3]};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fido::FidoAddress a;
  const bool ok = fido::ParseAddress(text, &a);
  const std::optional<fido::FidoAddress> expected = Model(text);
  if (ok != expected.has_value() || (ok && !(a == *expected))) __builtin_trap();
  if (ok) {
    fido::FidoAddress b;
    if (!fido::ParseAddress(fido::AddressText(a), &b) || !(a == b)) __builtin_trap();
  }
  return 0;
}
