// ParseAddress on arbitrary text: a parsed address must print back to a
// text that parses to the same address.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fido/address.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fido::FidoAddress a;
  if (fido::ParseAddress(std::string_view(reinterpret_cast<const char*>(data), size), &a)) {
    fido::FidoAddress b;
    if (!fido::ParseAddress(fido::AddressText(a), &b) || !(a == b)) __builtin_trap();
  }
  return 0;
}
