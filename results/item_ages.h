// The date and flavour of every item that a link's totals count: per
// flavour (how the item waits to be sent) the bytes, the number of items
// and the date of the oldest, and the oldest item of any flavour with what
// it is. It tells a link that does not poll (hold mail waits) from one
// that our calls do not reach (normal, crash, direct or immediate mail
// waits).
#ifndef TALLY_RESULTS_ITEM_AGES_H_
#define TALLY_RESULTS_ITEM_AGES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace results {

// How an item waits: hold (until the link polls), normal, crash, direct,
// immediate.
enum class Flavour : std::uint8_t { kHold, kNormal, kCrash, kDirect, kImmediate };
inline constexpr std::size_t kFlavourCount = 5;

// "hold", "normal", "crash", "direct", "immediate".
std::string_view FlavourName(Flavour flavour);

// What a counted item is.
enum class ItemKind : std::uint8_t {
  kMessage,       // a stored NetMail message (dated by its header)
  kAttachedFile,  // a file that a file-attach message names
  kBoxFile,       // a file lying in a file box
  kListedFile,    // a file that a box's list of files to send names
  kPacket,        // a NetMail packet of a BinkleyTerm-style or Amiga-style outbound
  kFlowFile,      // a flow file
  kFlowListed,    // a file that a flow file names
  kRequest,       // a file request
};

// "message", "attached file", "box file", "listed file", "packet",
// "flow file", "flow file entry", "request".
std::string_view ItemKindName(ItemKind kind);

struct FlavourTotals {
  std::int64_t bytes = 0;
  std::int64_t count = 0;
  std::int32_t oldest = 0;  // DOS packed date; meaningful when count is not 0
};

// The items of one date (of any flavour and kind).
struct DayTotals {
  std::int32_t date = 0;  // DOS packed date
  std::int64_t count = 0;
  std::int64_t bytes = 0;

  bool operator==(const DayTotals&) const = default;
};

class ItemAges {
 public:
  // Counts an item of `bytes` (0 for a flow file or a file-attach message,
  // whose bytes are those of the files they name) dated `date` (DOS
  // packed). Of items of the same date, the oldest is the one of the first
  // flavour (hold first), then of the first kind, so that the order in
  // which a host lists files never changes it.
  void Add(Flavour flavour, ItemKind kind, std::int32_t date, std::int64_t bytes);
  // Counts every item of `other` as if added here after the items so far.
  void Merge(const ItemAges& other);

  const FlavourTotals& Of(Flavour flavour) const { return flavours_[static_cast<std::size_t>(flavour)]; }
  // True once an item was counted.
  bool Dated() const { return dated_; }
  std::int32_t OldestDate() const { return oldest_date_; }
  ItemKind OldestKind() const { return oldest_kind_; }
  Flavour OldestFlavour() const { return oldest_flavour_; }
  // True when hold items are among the oldest: the link has not polled
  // for as long as anything has waited for it.
  bool OldestIsHold() const;
  // The items per date, ascending by date, one entry per date met: what
  // the age buckets are counted from, whatever day the run counts up to.
  const std::vector<DayTotals>& Days() const { return days_; }

 private:
  std::array<FlavourTotals, kFlavourCount> flavours_{};
  std::int32_t oldest_date_ = 0;
  ItemKind oldest_kind_ = ItemKind::kMessage;
  Flavour oldest_flavour_ = Flavour::kNormal;
  bool dated_ = false;
  std::vector<DayTotals> days_;

  // Whether an item of `date`, `flavour`, `kind` goes before the oldest so far.
  bool Before(std::int32_t date, Flavour flavour, ItemKind kind) const;
  // Counts `count` items of `bytes` into the entry of `date`.
  void AddDay(std::int32_t date, std::int64_t count, std::int64_t bytes);
};

}  // namespace results

#endif  // TALLY_RESULTS_ITEM_AGES_H_
