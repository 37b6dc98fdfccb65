#include "outbound/style_names.h"

#include "common/text.h"
#include "outbound/names.h"

namespace outbound {

OutFileKind ClassifyOutExt(std::string_view ext) {
  if (ext.size() != 3) return OutFileKind::kOther;
  const char flavour = common::UpperAsciiChar(ext[0]);
  const char second = common::UpperAsciiChar(ext[1]);
  const char third = common::UpperAsciiChar(ext[2]);
  if (second == 'U' && third == 'T' && std::string_view("OICDH").find(flavour) != std::string_view::npos) {
    return OutFileKind::kNetMail;
  }
  if (second == 'L' && third == 'O' && std::string_view("FICDH").find(flavour) != std::string_view::npos) {
    return OutFileKind::kFlow;
  }
  if (flavour == 'R' && second == 'E' && third == 'Q') return OutFileKind::kRequest;
  return OutFileKind::kOther;
}

results::Flavour OutFlavour(std::string_view ext) {
  switch (ext.empty() ? ' ' : common::UpperAsciiChar(ext.front())) {
    case 'C':
      return results::Flavour::kCrash;
    case 'D':
      return results::Flavour::kDirect;
    case 'H':
      return results::Flavour::kHold;
    case 'I':
      return results::Flavour::kImmediate;
    default:
      return results::Flavour::kNormal;
  }
}

bool ParseHexName(std::string_view digits, std::uint32_t* value) {
  if (digits.empty() || digits.size() > 8) return false;
  std::uint32_t v = 0;
  for (char c : digits) {
    const char u = common::UpperAsciiChar(c);
    int d;
    if (u >= '0' && u <= '9') {
      d = u - '0';
    } else if (u >= 'A' && u <= 'F') {
      d = u - 'A' + 10;
    } else {
      return false;
    }
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  *value = v;
  return true;
}

bool ParseDecimalPart(std::string_view digits, std::uint16_t* value) {
  if (digits.empty() || digits.size() > 5) return false;
  std::uint32_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (v > 0xFFFF) return false;
  *value = static_cast<std::uint16_t>(v);
  return true;
}

bool ParseDottedAddress(std::string_view text, fido::FidoAddress* address) {
  fido::FidoAddress parsed;
  std::uint16_t* fields[] = {&parsed.Zone, &parsed.Net, &parsed.Node, &parsed.Point};
  for (int i = 0; i < 4; ++i) {
    const std::size_t dot = text.find('.');
    if ((dot == std::string_view::npos) != (i == 3)) return false;
    if (!ParseDecimalPart(text.substr(0, dot), fields[i])) return false;
    text.remove_prefix(dot == std::string_view::npos ? text.size() : dot + 1);
  }
  *address = parsed;
  return true;
}


}  // namespace outbound
