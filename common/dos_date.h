// A date in DOS packed form, as file systems, message bases and the link
// table keep it: bits 15-9 the year since 1980, bits 8-5 the month, bits
// 4-0 the day. It holds 1 January 1980 to 31 December 2107.
#ifndef TALLY_COMMON_DOS_DATE_H_
#define TALLY_COMMON_DOS_DATE_H_

#include <compare>
#include <cstdint>

namespace common {

class DosDate {
 public:
  constexpr DosDate() = default;

  // Packs the fields as they stand, each cut to its bits: a year outside
  // 1980 to 2107 wraps round.
  static constexpr DosDate Pack(int year, int month, int day) {
    return DosDate(static_cast<std::uint16_t>((((year - 1980) & 127) << 9) + ((month & 15) << 5) + (day & 31)));
  }
  // The date of a time stamp: a year before 1980 or after 2107 gives the
  // first or the last date the form holds.
  static constexpr DosDate Clamped(int year, int month, int day) {
    if (year < 1980) return Pack(1980, 1, 1);
    if (year > 2107) return Pack(2107, 12, 31);
    return Pack(year, month, day);
  }
  static constexpr DosDate FromPacked(std::uint16_t packed) { return DosDate(packed); }

  constexpr std::uint16_t packed() const { return packed_; }
  constexpr int year() const { return (packed_ >> 9) + 1980; }
  constexpr int month() const { return (packed_ >> 5) & 15; }
  constexpr int day() const { return packed_ & 31; }

  friend constexpr auto operator<=>(DosDate, DosDate) = default;

 private:
  constexpr explicit DosDate(std::uint16_t packed) : packed_(packed) {}
  std::uint16_t packed_ = 0;
};

}  // namespace common

#endif  // TALLY_COMMON_DOS_DATE_H_
