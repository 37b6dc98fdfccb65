#include "results/item_ages.h"

#include <algorithm>

namespace results {

std::string_view FlavourName(Flavour flavour) {
  static constexpr std::array<std::string_view, kFlavourCount> kNames = {"hold", "normal", "crash", "direct",
                                                                         "immediate"};
  return kNames[static_cast<std::size_t>(flavour)];
}

std::string_view ItemKindName(ItemKind kind) {
  static constexpr std::array<std::string_view, 8> kNames = {
      "message", "attached file", "box file", "listed file", "packet", "flow file", "flow file entry", "request"};
  return kNames[static_cast<std::size_t>(kind)];
}

void ItemAges::Add(Flavour flavour, ItemKind kind, std::int32_t date, std::int64_t bytes) {
  FlavourTotals& f = flavours_[static_cast<std::size_t>(flavour)];
  if (f.count == 0 || date < f.oldest) f.oldest = date;
  ++f.count;
  f.bytes += bytes;
  AddDay(date, 1, bytes);
  if (Before(date, flavour, kind)) {
    oldest_date_ = date;
    oldest_kind_ = kind;
    oldest_flavour_ = flavour;
    dated_ = true;
  }
}

void ItemAges::Merge(const ItemAges& other) {
  for (std::size_t i = 0; i < kFlavourCount; ++i) {
    const FlavourTotals& from = other.flavours_[i];
    if (from.count == 0) continue;
    FlavourTotals& to = flavours_[i];
    if (to.count == 0 || from.oldest < to.oldest) to.oldest = from.oldest;
    to.count += from.count;
    to.bytes += from.bytes;
  }
  for (const DayTotals& day : other.days_) AddDay(day.date, day.count, day.bytes);
  if (other.dated_ && Before(other.oldest_date_, other.oldest_flavour_, other.oldest_kind_)) {
    oldest_date_ = other.oldest_date_;
    oldest_kind_ = other.oldest_kind_;
    oldest_flavour_ = other.oldest_flavour_;
    dated_ = true;
  }
}

bool ItemAges::Before(std::int32_t date, Flavour flavour, ItemKind kind) const {
  if (!dated_ || date != oldest_date_) return !dated_ || date < oldest_date_;
  if (flavour != oldest_flavour_) return flavour < oldest_flavour_;
  return kind < oldest_kind_;
}

void ItemAges::AddDay(std::int32_t date, std::int64_t count, std::int64_t bytes) {
  // A scan meets one directory's items mostly of few dates, often the
  // latest one again: that case costs no search.
  auto at = days_.end();
  if (days_.empty() || days_.back().date != date) {
    at = std::lower_bound(days_.begin(), days_.end(), date,
                          [](const DayTotals& d, std::int32_t value) { return d.date < value; });
    if (at == days_.end() || at->date != date) at = days_.insert(at, DayTotals{date, 0, 0});
  } else {
    at = days_.end() - 1;
  }
  at->count += count;
  at->bytes += bytes;
}

bool ItemAges::OldestIsHold() const {
  const FlavourTotals& hold = Of(Flavour::kHold);
  return dated_ && hold.count != 0 && hold.oldest == oldest_date_;
}

}  // namespace results
