#include "report/link_age.h"

#include <algorithm>

#include "common/dos_date.h"
#include "report/layout.h"
#include "report/text_append.h"

namespace report {

std::optional<int> OldestAgeDays(const results::LinkTotals& link, std::int32_t today) {
  if (!link.Dated) return std::nullopt;
  return std::max(0, PackedDayNumber(today) - PackedDayNumber(link.OldestDate));
}

std::optional<int> OldestItemAgeDays(const results::LinkTotals& link, std::int32_t today) {
  if (!link.Ages.Dated()) return std::nullopt;
  return DaysBetween(link.Ages.OldestDate(), today);
}

int DaysBetween(std::int32_t date, std::int32_t today) { return std::max(0, PackedDayNumber(today) - PackedDayNumber(date)); }

std::string_view StaleKind(const StaleLink& link) { return link.not_collecting ? "not collecting" : "not delivered"; }

std::string IsoDate(std::int32_t packed) {
  std::string text;
  AppendIsoDate(text, packed);
  return text;
}

std::vector<StaleLink> StaleLinks(const results::LinkTable& table, int alert_days, const LinkAlertDays& per_link) {
  std::vector<std::pair<const results::LinkTotals*, int>> old;
  for (const results::LinkTotals& link : table.Links()) {
    const std::optional<int> age = OldestItemAgeDays(link, table.Today());
    if (!age) continue;
    const auto own = per_link.find(link.Address);
    if (*age >= (own == per_link.end() ? alert_days : own->second)) old.emplace_back(&link, *age);
  }
  std::sort(old.begin(), old.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return a.first->Address < b.first->Address;
  });
  std::vector<StaleLink> stale;
  for (const auto& [link, age] : old) {
    const auto own = per_link.find(link->Address);
    stale.push_back({fido::AddressText(link->Address), link->Ages.OldestDate(), age, link->Ages.OldestIsHold(),
                     own == per_link.end() ? 0 : own->second, link->Ages.OldestKind(), link->Ages.OldestFlavour(), link->Address});
  }
  return stale;
}

}  // namespace report
