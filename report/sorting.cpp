#include "report/sorting.h"

#include <algorithm>

namespace report {

namespace {

LinkView ViewOf(const results::LinkTable& table) {
  LinkView view;
  view.reserve(table.Count());
  for (const results::LinkTotals& link : table.Links()) view.push_back(&link);
  return view;
}

}  // namespace

bool AddressAfter(const fido::FidoAddress& a, const fido::FidoAddress& b) { return a > b; }

bool SizeAfter(const results::LinkTotals& a, const results::LinkTotals& b) {
  const std::int64_t total_a = a.Total();
  const std::int64_t total_b = b.Total();
  if (total_a != total_b) return total_a < total_b;
  return AddressAfter(a.Address, b.Address);
}

// The table never holds two entries with the same address, so both orders
// are total and any correct sort gives the same result.
LinkView ByAddress(const results::LinkTable& table) {
  LinkView view = ViewOf(table);
  std::sort(view.begin(), view.end(), [](const results::LinkTotals* x, const results::LinkTotals* y) {
    return AddressAfter(y->Address, x->Address);
  });
  return view;
}

LinkView BySize(const results::LinkTable& table) {
  LinkView view = ViewOf(table);
  std::sort(view.begin(), view.end(),
            [](const results::LinkTotals* x, const results::LinkTotals* y) { return SizeAfter(*y, *x); });
  return view;
}

}  // namespace report
