// The link totals table: per link (a FidoNet address) the bytes of NetMail,
// ArcMail bundles and other files waiting for it, and the date of its
// oldest waiting message. Also holds Today, the date of the run. The scans
// fill it; once they end the run holds it read-only (results/results.h).
#ifndef TALLY_RESULTS_LINK_TABLE_H_
#define TALLY_RESULTS_LINK_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "fido/address.h"
#include "platform/env.h"
#include "results/item_ages.h"

namespace results {

// The most distinct links a table takes. The bound only keeps a damaged or
// hostile outbound (every file a new address) from eating the memory: a
// run's peak grows by about 530 bytes a link (its entry with its item
// ages and index node, its summary row in the report buffer, the report
// file's text and the posted message), so a full table costs a run about
// 35 MB.
inline constexpr std::size_t kMaxLinks = 65536;

// One link's totals. Byte totals are 64-bit so that files of 2 GiB and
// more count right.
struct LinkTotals {
  fido::FidoAddress Address;
  std::int64_t NetMail = 0;
  std::int64_t ArcMail = 0;
  std::int64_t Files = 0;
  std::int32_t OldestDate = 0;  // DOS packed date
  bool Dated = false;           // a dated item (message, packet, flow file, bundle) was met
  ItemAges Ages;                // every counted item by flavour, with its date

  std::int64_t Total() const { return NetMail + ArcMail + Files; }
};

// The DOS packed date (common::DosDate) as the table keeps it.
std::int32_t PackDate(int year, int month, int day);

class LinkTable {
 public:
  // Sets Today from the local date `now`. Called once, before any link is
  // added.
  void ComputeToday(const platform::LocalTime& now);
  std::int32_t Today() const { return today_; }
  void SetToday(std::int32_t today) { today_ = today; }

  // The entry of `address`, added (zero totals, OldestDate Today) when the
  // table has none. Entries keep the order in which links were first met.
  // A link beyond kMaxLinks distinct ones ends the run through FatalError.
  LinkTotals& FindOrAddLink(const fido::FidoAddress& address);

  // Entries in the order in which links were first met. Nothing reorders
  // them: a report that wants another order sorts a view (report/sorting.h).
  const std::vector<LinkTotals>& Links() const { return links_; }
  std::size_t Count() const { return links_.size(); }

 private:
  static std::uint64_t Key(const fido::FidoAddress& a) {
    return std::uint64_t{a.Zone} << 48 | std::uint64_t{a.Net} << 32 | std::uint64_t{a.Node} << 16 | a.Point;
  }

  std::vector<LinkTotals> links_;
  // Where each address stands in links_.
  std::unordered_map<std::uint64_t, std::size_t> index_;
  std::int32_t today_ = 0;
};

}  // namespace results

#endif  // TALLY_RESULTS_LINK_TABLE_H_
