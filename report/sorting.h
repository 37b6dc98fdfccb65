// Orders the link table for a report: by address, or by size (largest
// total first, equal totals by address).
#ifndef TALLY_REPORT_SORTING_H_
#define TALLY_REPORT_SORTING_H_

#include "fido/address.h"
#include "results/link_table.h"

namespace report {

// True when `a` comes after `b` in address order: Zone, Net, Node, Point,
// each compared as an unsigned number; equal addresses give false.
bool AddressAfter(const fido::FidoAddress& a, const fido::FidoAddress& b);
// True when `a` comes after `b` in size order: `a` has the smaller total
// (64-bit), or the totals are equal and AddressAfter holds.
bool SizeAfter(const results::LinkTotals& a, const results::LinkTotals& b);
// Reorders the table in place, whole entries at a time: ascending by
// address when `by_address`, else descending by total.
void SortLinks(results::LinkTable& table, bool by_address);

}  // namespace report

#endif  // TALLY_REPORT_SORTING_H_
