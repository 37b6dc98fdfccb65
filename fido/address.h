// FidoNet addresses: zone, net, node and point, and the text form that the
// operator writes for the node's own address.
#ifndef TALLY_FIDO_ADDRESS_H_
#define TALLY_FIDO_ADDRESS_H_

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace fido {

struct FidoAddress {
  std::uint16_t Zone = 0;
  std::uint16_t Net = 0;
  std::uint16_t Node = 0;
  std::uint16_t Point = 0;

  // Address order: Zone, Net, Node, Point, each as an unsigned number.
  auto operator<=>(const FidoAddress&) const = default;
};

// Parses "zone:net/node.point", optionally followed by "@domain" (read past
// and dropped). Every part follows the number rule and must lie in
// 0..65535. Returns false for any other text; `address` may then hold the
// parts converted before the failure.
bool ParseAddress(std::string_view text, FidoAddress* address);

// "Zone:Net/Node.Point" in decimal, the point always written.
std::string AddressText(const FidoAddress& address);

}  // namespace fido

#endif  // TALLY_FIDO_ADDRESS_H_
