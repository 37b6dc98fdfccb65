#include "report/text_append.h"

#include <charconv>

#include "common/dos_date.h"

namespace report {

void AppendInt(std::string& out, std::int64_t value) {
  char text[24];
  char* end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

void AppendPadded(std::string& out, std::uint32_t value, int width) {
  char text[16];
  char* end = std::to_chars(text, text + sizeof text, value).ptr;
  const auto digits = static_cast<int>(end - text);
  if (digits < width) out.append(static_cast<std::size_t>(width - digits), '0');
  out.append(text, end);
}

void AppendAddress(std::string& out, const fido::FidoAddress& address) {
  const auto part = [&out](std::uint16_t value) {
    char text[8];
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
  };
  part(address.Zone);
  out.push_back(':');
  part(address.Net);
  out.push_back('/');
  part(address.Node);
  out.push_back('.');
  part(address.Point);
}

void AppendIsoDate(std::string& out, std::int32_t packed) {
  const common::DosDate date = common::DosDate::FromPacked(static_cast<std::uint16_t>(packed));
  AppendPadded(out, static_cast<std::uint32_t>(date.year()), 4);
  out.push_back('-');
  AppendPadded(out, static_cast<std::uint32_t>(date.month()), 2);
  out.push_back('-');
  AppendPadded(out, static_cast<std::uint32_t>(date.day()), 2);
}

}  // namespace report
