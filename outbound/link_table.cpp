#include "outbound/link_table.h"

#include "common/fatal_error.h"

namespace outbound {

std::int32_t PackDate(int year, int month, int day) {
  return (((year - 1980) & 127) << 9) + ((month & 15) << 5) + (day & 31);
}

void LinkTable::ComputeToday(const platform::LocalTime& now) { today_ = PackDate(now.year, now.month, now.day); }

LinkTotals& LinkTable::FindOrAddLink(const fido::FidoAddress& address) {
  for (LinkTotals& link : links_) {
    if (link.Address == address) return link;
  }
  if (links_.size() == kMaxLinks) {
    common::FatalError("Too many links in the outbound: tally handles at most 240 links.");
  }
  if (links_.empty()) links_.reserve(kMaxLinks);
  LinkTotals& link = links_.emplace_back();
  link.Address = address;
  link.OldestDate = today_;
  return link;
}

}  // namespace outbound
