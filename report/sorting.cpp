#include "report/sorting.h"

#include <algorithm>

namespace report {

bool AddressAfter(const fido::FidoAddress& a, const fido::FidoAddress& b) {
  if (a.Zone != b.Zone) return a.Zone > b.Zone;
  if (a.Net != b.Net) return a.Net > b.Net;
  if (a.Node != b.Node) return a.Node > b.Node;
  return a.Point > b.Point;
}

bool SizeAfter(const results::LinkTotals& a, const results::LinkTotals& b) {
  const std::int64_t total_a = a.Total();
  const std::int64_t total_b = b.Total();
  if (total_a != total_b) return total_a < total_b;
  return AddressAfter(a.Address, b.Address);
}

void SortLinks(results::LinkTable& table, bool by_address) {
  // The table never holds two entries with the same address, so both
  // orders are total and any correct sort gives the same result.
  std::vector<results::LinkTotals>& links = table.Links();
  if (by_address) {
    std::sort(links.begin(), links.end(), [](const results::LinkTotals& x, const results::LinkTotals& y) {
      return AddressAfter(y.Address, x.Address);
    });
  } else {
    std::sort(links.begin(), links.end(),
              [](const results::LinkTotals& x, const results::LinkTotals& y) { return SizeAfter(y, x); });
  }
}

}  // namespace report
