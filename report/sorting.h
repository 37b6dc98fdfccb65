// The orders of the reports: by address, or by size (largest total first,
// equal totals by address). The link table is never reordered: a report
// sorts a view of it, pointers to its entries.
#ifndef TALLY_REPORT_SORTING_H_
#define TALLY_REPORT_SORTING_H_

#include <vector>

#include "fido/address.h"
#include "results/link_table.h"

namespace report {

using LinkView = std::vector<const results::LinkTotals*>;

// True when `a` comes after `b` in address order: Zone, Net, Node, Point,
// each compared as an unsigned number; equal addresses give false.
bool AddressAfter(const fido::FidoAddress& a, const fido::FidoAddress& b);
// True when `a` comes after `b` in size order: `a` has the smaller total
// (64-bit), or the totals are equal and AddressAfter holds.
bool SizeAfter(const results::LinkTotals& a, const results::LinkTotals& b);

// Every entry of `table`, ascending by address.
LinkView ByAddress(const results::LinkTable& table);
// Every entry of `table`, descending by total.
LinkView BySize(const results::LinkTable& table);

}  // namespace report

#endif  // TALLY_REPORT_SORTING_H_
