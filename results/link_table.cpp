#include "results/link_table.h"

#include "common/dos_date.h"
#include "common/fatal_error.h"

namespace results {

std::int32_t PackDate(int year, int month, int day) {
  return common::DosDate::Pack(year, month, day).packed();
}

void LinkTable::ComputeToday(const platform::LocalTime& now) { today_ = PackDate(now.year, now.month, now.day); }

LinkTotals& LinkTable::FindOrAddLink(const fido::FidoAddress& address) {
  const std::uint64_t key = Key(address);
  if (const auto it = index_.find(key); it != index_.end()) return links_[it->second];
  if (links_.size() == kMaxLinks) {
    common::FatalError("Too many links in the outbound: tally handles at most 65536 links.");
  }
  index_[key] = links_.size();
  LinkTotals& link = links_.emplace_back();
  link.Address = address;
  link.OldestDate = today_;
  return link;
}

}  // namespace results
