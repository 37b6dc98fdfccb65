// The ages report: per link how many items wait, and how many bytes, in
// each age bucket (younger than a day, than three days, ...), the whole
// outbound in a total row first and the links largest first below it, in
// the frame of the other two reports. Each row takes two lines: the items,
// then their bytes. With a history of runs a last column tells since when
// mail has waited for the link and for how many runs its queue has grown.
#ifndef TALLY_REPORT_AGES_REPORT_H_
#define TALLY_REPORT_AGES_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fido/address.h"
#include "platform/env.h"
#include "report/report.h"
#include "results/item_ages.h"
#include "results/link_table.h"

namespace report {

// The bounds of the age buckets in days, rising: an item younger than the
// first bound goes into the first bucket, one at least as old as the first
// and younger than the second into the second, and so on; an item at least
// as old as the last bound goes into the last bucket, "older". An item
// dated today is 0 days old.
using AgeBuckets = std::vector<int>;
// 1d 3d 7d 14d 28d older.
AgeBuckets DefaultAgeBuckets();
// The most bounds the report's 80 columns take (six buckets with "older").
inline constexpr std::size_t kMaxAgeBucketBounds = 5;

struct BucketTotals {
  std::int64_t count = 0;
  std::int64_t bytes = 0;

  bool operator==(const BucketTotals&) const = default;
};

// The items of `ages` per bucket of `bounds` (bounds.size() + 1 buckets),
// their ages counted up to the DOS packed date `today`; an item dated after
// today is 0 days old.
std::vector<BucketTotals> CountBuckets(const results::ItemAges& ages, std::int32_t today, const AgeBuckets& bounds);

// The name of bucket `i` of `bounds`: "1d", "3d", ... and "older" for the
// last.
std::string BucketName(const AgeBuckets& bounds, std::size_t i);

// What a history of runs says about one link at this run. Times are
// seconds since 1970 UTC.
struct LinkTrendFigures {
  std::optional<std::int64_t> change_since_previous;
  std::optional<std::int64_t> change_since_week;
  int growing_runs = 0;                        // runs in a row, this one included, whose total went up
  std::optional<std::int64_t> waiting_since;   // first run of the unbroken series with mail waiting
  std::optional<std::int64_t> last_empty;      // last run with nothing waiting
};
using LinkTrends = std::map<fido::FidoAddress, LinkTrendFigures>;

struct AgesReportInput {
  const results::LinkTable* table = nullptr;
  platform::LocalTime now;  // the date line of the title
  std::string origin;       // the origin text, "_" already spaces
  AgeBuckets buckets = DefaultAgeBuckets();
  // Null without a history of this run: no trend column.
  const LinkTrends* trends = nullptr;
  int utc_offset_minutes = 0;  // of `now`: the trend's dates are shown in local time
};

// The report: the head (six lines, as the other reports open), the total
// row, a separator, each link largest first (equal totals by address),
// the bottom line and the message tail.
Report BuildAgesReport(const AgesReportInput& input);

// A count or a byte count in at most five characters: up to 99999 as it
// is, else divided by 1000 (counts: "k", "M", ...) or 1024 (bytes: "K",
// "M", ...) until at most 9999 remains, and the unit after it.
std::string CompactCount(std::int64_t count);
std::string CompactBytes(std::int64_t bytes);

}  // namespace report

#endif  // TALLY_REPORT_AGES_REPORT_H_
