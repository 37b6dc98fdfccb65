#include "report/layout.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "common/version.h"
#include "fido/address.h"

namespace report {

namespace {

// Code page 437 box-drawing characters.
constexpr char kDoubleDownRight = '\xC9';  // top left corner
constexpr char kDoubleDownLeft = '\xBB';   // top right corner
constexpr char kDoubleUpRight = '\xC8';    // bottom left corner
constexpr char kDoubleUpLeft = '\xBC';     // bottom right corner
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kDownSingle = '\xD1';           // column joint, top line
constexpr char kCrossSingle = '\xD8';          // column joint, separator line
constexpr char kUpSingle = '\xCF';             // column joint, bottom line
constexpr char kDoubleVerticalRight = '\xCC';  // separator line, left end
constexpr char kDoubleVerticalLeft = '\xB9';   // separator line, right end

// Inner widths of the seven columns.
constexpr std::array<std::size_t, 7> kColumnWidths = {17, 10, 10, 10, 10, 4, 8};

std::string FrameLine(char left, char joint, char right) {
  std::string line(1, left);
  for (std::size_t i = 0; i < kColumnWidths.size(); ++i) {
    if (i > 0) line.push_back(joint);
    line.append(kColumnWidths[i], kDoubleHorizontal);
  }
  line.push_back(right);
  return line;
}

std::int32_t PackedDayNumber(std::int32_t packed) {
  return DayNumber((packed >> 9) + 1980, (packed >> 5) & 15, packed & 31);
}

// round(1000 * part / whole) with halves up, exact for every pair of
// 64-bit counts with 0 <= part <= whole and whole > 0. The long division
// keeps each partial product below `whole`, so nothing overflows.
std::int64_t TenthsOfPercent(std::uint64_t part, std::uint64_t whole) {
  std::uint64_t quotient = part / whole;
  std::uint64_t remainder = part % whole;
  for (int digit_place = 0; digit_place < 3; ++digit_place) {
    // remainder * 10 = digit * whole + next, by ten additions mod whole.
    std::uint64_t digit = 0;
    std::uint64_t next = 0;
    for (int i = 0; i < 10; ++i) {
      if (next >= whole - remainder) {
        next -= whole - remainder;
        ++digit;
      } else {
        next += remainder;
      }
    }
    quotient = quotient * 10 + digit;
    remainder = next;
  }
  if (remainder >= whole - remainder) ++quotient;  // half or more rounds up
  return static_cast<std::int64_t>(quotient);
}

}  // namespace

std::int64_t ComputeGrandTotal(const outbound::LinkTable& table) {
  std::int64_t grand_total = 0;
  for (const outbound::LinkTotals& link : table.Links()) grand_total += link.Total();
  return grand_total;
}

void PadRight(std::string& s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
}

std::string RightAligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string FormatSize(std::int64_t bytes) {
  static constexpr char kUnits[] = {' ', 'K', 'M', 'G', 'T', 'P'};
  std::int64_t value = bytes;
  std::size_t unit = 0;
  // A 64-bit count divided by 1024 five times is below 8 192, so the
  // units never run out.
  while (value > 999999 && unit + 1 < sizeof(kUnits)) {
    value /= 1024;
    ++unit;
  }
  std::string digits = std::to_string(value);
  if (value > 999) digits.insert(digits.size() - 3, 1, ' ');
  return RightAligned(std::move(digits), 7) + kUnits[unit];
}

std::int32_t DayNumber(std::int32_t year, int month, int day) {
  if (month > 2) {
    month += 1;
  } else {
    month += 13;
    year -= 1;
  }
  return year * 36525 / 100 + month * 306 / 10 + day;
}

int AgeInDays(std::int32_t oldest, std::int32_t today) {
  const std::int32_t days = PackedDayNumber(today) - PackedDayNumber(oldest);
  return static_cast<int>(std::clamp<std::int32_t>(days, 0, 99));
}

std::string PercentText(std::int64_t total, std::int64_t grand_total) {
  if (grand_total <= 0 || total <= 0) return "  0.0";
  const std::int64_t tenths =
      TenthsOfPercent(static_cast<std::uint64_t>(total), static_cast<std::uint64_t>(grand_total));
  return RightAligned(std::to_string(tenths / 10) + "." + std::to_string(tenths % 10), 5);
}

std::string LinkLine(const outbound::LinkTotals& link, std::int32_t today, std::int64_t grand_total, int* age) {
  const std::string separator = std::string(" ") + kColumnSeparator + " ";
  std::string row = std::string(1, kOuterBorder) + " " + fido::AddressText(link.Address);
  PadRight(row, 18);
  row += kColumnSeparator;
  row += " ";
  row += FormatSize(link.NetMail) + separator;
  row += FormatSize(link.ArcMail) + separator;
  row += FormatSize(link.Files) + separator;
  row += FormatSize(link.Total()) + separator;
  *age = AgeInDays(link.OldestDate, today);
  row += RightAligned(std::to_string(*age), 2) + separator;
  row += PercentText(link.Total(), grand_total) + "% " + kOuterBorder;
  return row;
}

std::string FrameTop() { return FrameLine(kDoubleDownRight, kDownSingle, kDoubleDownLeft); }

std::string FrameHeading() {
  const std::string bar(1, kColumnSeparator);
  return std::string(1, kOuterBorder) + "     Address     " + bar + " NetMail  " + bar + " ArcMail  " + bar +
         "  Files   " + bar + " Summary  " + bar + "D/H " + bar + "   %%   " + kOuterBorder;
}

std::string FrameSeparator() { return FrameLine(kDoubleVerticalRight, kCrossSingle, kDoubleVerticalLeft); }

std::string FrameBottom() { return FrameLine(kDoubleUpRight, kUpSingle, kDoubleUpLeft); }

void StoreMessageTail(ReportLines& lines, std::string_view origin_text) {
  // The tear line carries the version text from its sixth character on:
  // "Ver. 1.80beta/OS2" gives "1.80beta/OS2".
  const std::string_view version = common::kVersionText.substr(std::min<std::size_t>(5, common::kVersionText.size()));
  const int n = lines.LineCount();
  lines.Set(n + 1, "");
  lines.Set(n + 2, std::string("--- Tally ") + std::string(version));
  lines.Set(n + 3, std::string(" * Origin: ") + std::string(origin_text));
}

}  // namespace report
