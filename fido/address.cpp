#include "fido/address.h"

#include "common/number.h"

namespace fido {

namespace {

// Splits off the part of `rest` before `sep` into `field`. The separator
// must be present and not first; the part must be a number in 0..65535.
bool TakePart(std::string_view* rest, char sep, std::uint16_t* field) {
  const std::size_t pos = rest->find(sep);
  if (pos == std::string_view::npos || pos == 0) return false;
  if (!common::ParseWord(rest->substr(0, pos), field)) return false;
  rest->remove_prefix(pos + 1);
  return true;
}

}  // namespace

bool ParseAddress(std::string_view text, FidoAddress* address) {
  std::string_view rest = text;
  if (!TakePart(&rest, ':', &address->Zone)) return false;
  if (!TakePart(&rest, '/', &address->Net)) return false;
  if (!TakePart(&rest, '.', &address->Node)) return false;
  const std::size_t at = rest.find('@');
  if (at == 0) return false;
  return common::ParseWord(rest.substr(0, at), &address->Point);
}

std::string AddressText(const FidoAddress& a) {
  return std::to_string(a.Zone) + ":" + std::to_string(a.Net) + "/" + std::to_string(a.Node) + "." +
         std::to_string(a.Point);
}

}  // namespace fido
