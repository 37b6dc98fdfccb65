#include "report/layout.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "common/dos_date.h"
#include "common/version.h"
#include "fido/address.h"
#include "report/text_append.h"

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

// The seven columns: inner width and the title that the heading centres
// in it ("%%" is the heading's text, exactly so).
struct Column {
  std::size_t width;
  std::string_view title;
};
constexpr std::array<Column, kColumnCount> kColumns = {{
    {17, "Address"},
    {10, "NetMail"},
    {10, "ArcMail"},
    {10, "Files"},
    {10, "Summary"},
    {4, "D/H"},
    {8, "%%"},
}};

constexpr std::string_view kTotalsLabel = "Total OutBound";

std::string FrameLine(char left, char joint, char right) {
  std::string line(1, left);
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    if (i > 0) line.push_back(joint);
    line.append(kColumns[i].width, kDoubleHorizontal);
  }
  line.push_back(right);
  return line;
}

// Appends cell `i` of a row in place: the separator before every cell
// but the first, then the first cell left-aligned after one space or any
// other right-aligned between two spaces, padded to the column's width; a
// longer cell is kept whole.
template <typename Out>
void AppendCell(Out& line, std::size_t i, std::string_view text) {
  const std::size_t width = kColumns[i].width;
  if (i > 0) line.push_back(kColumnSeparator);
  line.push_back(' ');
  if (i == 0) {
    line.append(text);
    if (text.size() + 1 < width) line.append(width - 1 - text.size(), ' ');
    return;
  }
  if (text.size() + 2 < width) line.append(width - 2 - text.size(), ' ');
  line.append(text);
  line.push_back(' ');
}

// Room for a size, an age or a share of any 64-bit value.
using CellText = std::array<char, 32>;

// FormatSize's text, into `text`.
std::string_view SizeInto(CellText& text, std::int64_t bytes) {
  static constexpr char kUnits[] = {' ', 'K', 'M', 'G', 'T', 'P'};
  std::int64_t value = bytes;
  std::size_t unit = 0;
  // A 64-bit count divided by 1024 five times is below 8 192, so the
  // units never run out.
  while (value > 999999 && unit + 1 < sizeof(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const auto length = static_cast<std::size_t>(end - digits);
  const std::size_t shown = length + (value > 999 ? 1 : 0);
  std::size_t at = 0;
  for (; at + shown < 7; ++at) text[at] = ' ';
  if (value > 999) {
    std::memcpy(text.data() + at, digits, length - 3);
    at += length - 3;
    text[at++] = ' ';
    std::memcpy(text.data() + at, end - 3, 3);
    at += 3;
  } else {
    std::memcpy(text.data() + at, digits, length);
    at += length;
  }
  text[at++] = kUnits[unit];
  return {text.data(), at};
}

// ShareText's text and `suffix` after it, into `text`.
std::string_view ShareInto(CellText& text, int tenths, std::string_view suffix) {
  char whole[16];
  char tenth[16];
  const char* whole_end = std::to_chars(whole, whole + sizeof whole, tenths / 10).ptr;
  const char* tenth_end = std::to_chars(tenth, tenth + sizeof tenth, tenths % 10).ptr;
  const auto whole_length = static_cast<std::size_t>(whole_end - whole);
  const auto tenth_length = static_cast<std::size_t>(tenth_end - tenth);
  const std::size_t length = whole_length + 1 + tenth_length;
  std::size_t at = 0;
  for (; at + length < 5; ++at) text[at] = ' ';
  std::memcpy(text.data() + at, whole, whole_length);
  at += whole_length;
  text[at++] = '.';
  std::memcpy(text.data() + at, tenth, tenth_length);
  at += tenth_length;
  std::memcpy(text.data() + at, suffix.data(), suffix.size());
  return {text.data(), at + suffix.size()};
}

// `value` in decimal, into `text`.
std::string_view IntInto(CellText& text, std::int64_t value) {
  char* end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return {text.data(), static_cast<std::size_t>(end - text.data())};
}

// The row of `values`, written in place.
std::string RowLine(const RowValues& values) {
  CellText text;
  TextBuffer line;
  line.reserve(kLineWidth);
  line.push_back(kOuterBorder);
  AppendCell(line, 0, values.address);
  AppendCell(line, 1, SizeInto(text, values.netmail));
  AppendCell(line, 2, SizeInto(text, values.arcmail));
  AppendCell(line, 3, SizeInto(text, values.files));
  AppendCell(line, 4, SizeInto(text, values.total));
  AppendCell(line, 5, IntInto(text, values.age));
  AppendCell(line, 6, ShareInto(text, values.share, "%"));
  line.push_back(kOuterBorder);
  return line.Take();
}

// Cells that already fill their columns, between the outer borders.
std::string JoinCells(const Cells& cells) {
  std::string line(1, kOuterBorder);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line.push_back(kColumnSeparator);
    line += cells[i];
  }
  line.push_back(kOuterBorder);
  return line;
}

// round(1000 * part / whole) with halves up, exact for every pair of
// 64-bit counts with 0 <= part <= whole and whole > 0. The long division
// keeps each partial product below `whole`, so nothing overflows.
std::int64_t TenthsOfPercent(std::uint64_t part, std::uint64_t whole) {
  // While 2000 * part + whole fits, one division does it: with
  // 1000 * part = q * whole + r, (2000 * part + whole) / (2 * whole) is q,
  // plus one when 2 * r >= whole.
  if (whole <= UINT64_MAX / 2 && part <= (UINT64_MAX - whole) / 2000) {
    return static_cast<std::int64_t>((2000 * part + whole) / (2 * whole));
  }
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

std::int32_t PackedDayNumber(std::int32_t packed) {
  const common::DosDate date = common::DosDate::FromPacked(static_cast<std::uint16_t>(packed));
  return DayNumber(date.year(), date.month(), date.day());
}

std::int64_t ComputeGrandTotal(const results::LinkTable& table) {
  std::int64_t grand_total = 0;
  for (const results::LinkTotals& link : table.Links()) grand_total += link.Total();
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
  CellText text;
  return std::string(SizeInto(text, bytes));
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

int ShareInTenths(std::int64_t total, std::int64_t grand_total) {
  if (grand_total <= 0 || total <= 0) return 0;
  return static_cast<int>(TenthsOfPercent(static_cast<std::uint64_t>(total), static_cast<std::uint64_t>(grand_total)));
}

std::string ShareText(int tenths) {
  CellText text;
  return std::string(ShareInto(text, tenths, ""));
}

RowValues LinkValues(const results::LinkTotals& link, std::int32_t today, std::int64_t grand_total) {
  RowValues row;
  AppendAddress(row.address, link.Address);
  row.netmail = link.NetMail;
  row.arcmail = link.ArcMail;
  row.files = link.Files;
  row.total = link.Total();
  row.age = AgeInDays(link.OldestDate, today);
  row.share = ShareInTenths(row.total, grand_total);
  return row;
}

RowValues TotalsValues(const results::LinkTable& table, std::int64_t grand_total) {
  RowValues totals;
  totals.address = kTotalsLabel;
  for (const results::LinkTotals& link : table.Links()) {
    totals.netmail += link.NetMail;
    totals.arcmail += link.ArcMail;
    totals.files += link.Files;
    totals.age = std::max(totals.age, AgeInDays(link.OldestDate, table.Today()));
  }
  totals.total = grand_total;
  totals.share = 1000;
  return totals;
}

std::string Row(const Cells& cells) {
  std::string line(1, kOuterBorder);
  for (std::size_t i = 0; i < cells.size(); ++i) AppendCell(line, i, cells[i]);
  line.push_back(kOuterBorder);
  return line;
}

std::string RowText(const RowValues& values) { return RowLine(values); }

std::string LinkLine(const results::LinkTotals& link, std::int32_t today, std::int64_t grand_total) {
  return RowText(LinkValues(link, today, grand_total));
}

std::string FrameTop() { return FrameLine(kDoubleDownRight, kDownSingle, kDoubleDownLeft); }

std::string FrameHeading() {
  // Each title is centred, with the odd space on its right.
  Cells cells;
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    const Column& c = kColumns[i];
    std::string cell = std::string((c.width - c.title.size()) / 2, ' ') + std::string(c.title);
    PadRight(cell, c.width);
    cells[i] = std::move(cell);
  }
  return JoinCells(cells);
}

std::string FrameSeparator() { return FrameLine(kDoubleVerticalRight, kCrossSingle, kDoubleVerticalLeft); }

std::string FrameBottom() { return FrameLine(kDoubleUpRight, kUpSingle, kDoubleUpLeft); }

void AddMessageTail(Report& report, std::string_view origin_text) {
  // The tear line carries the version text from its sixth character on:
  // "Ver. 1.80beta/OS2" gives "1.80beta/OS2".
  const std::string_view version = common::kVersionText.substr(std::min<std::size_t>(5, common::kVersionText.size()));
  report.AddTail("");
  report.AddTail(std::string("--- Tally ") + std::string(version));
  report.AddTail(std::string(" * Origin: ") + std::string(origin_text));
}

}  // namespace report
