// Test fixture for the outbound scans: a temporary host directory that
// relative paths start from (drive N mapped to its "n" subdirectory), a
// link table dated 2026-12-16, and the table's rows as sorted text.
#ifndef TALLY_TESTS_SUPPORT_STYLE_FIXTURE_H_
#define TALLY_TESTS_SUPPORT_STYLE_FIXTURE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/dos_date.h"
#include "common/fatal_error.h"
#include "results/item_ages.h"
#include "results/link_table.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace outbound {

// The message with which `fn` ends the run; empty when it returns.
inline std::string FatalMessageOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const common::Fatal& fatal) {
    return fatal.message;
  }
  return "";
}

inline std::string PackedDayText(std::int32_t date) {
  char day[16];
  std::snprintf(day, sizeof day, "%04d-%02d-%02d", (date >> 9) + 1980, (date >> 5) & 15, date & 31);
  return day;
}

// One line per link that holds items, sorted: "address oldest DATE KIND
// FLAVOUR", then per flavour present " | flavour count bytes oldest".
// The flavours' bytes must add up to the link's total.
inline std::string AgeRowsOf(const results::LinkTable& table) {
  std::vector<std::string> rows;
  for (const results::LinkTotals& link : table.Links()) {
    const results::ItemAges& ages = link.Ages;
    if (!ages.Dated()) continue;
    std::string row = fido::AddressText(link.Address) + " oldest " + PackedDayText(ages.OldestDate()) + " " +
                      std::string(results::ItemKindName(ages.OldestKind())) + " " +
                      std::string(results::FlavourName(ages.OldestFlavour()));
    std::int64_t bytes = 0;
    for (std::size_t i = 0; i < results::kFlavourCount; ++i) {
      const auto flavour = static_cast<results::Flavour>(i);
      const results::FlavourTotals& f = ages.Of(flavour);
      bytes += f.bytes;
      if (f.count == 0) continue;
      row += " | " + std::string(results::FlavourName(flavour)) + " " + std::to_string(f.count) + " " +
             std::to_string(f.bytes) + " " + PackedDayText(f.oldest);
    }
    EXPECT_EQ(link.Total(), bytes) << row;
    rows.push_back(row + "\n");
  }
  std::sort(rows.begin(), rows.end());
  std::string text;
  for (const std::string& row : rows) text += row;
  return text;
}

class StyleFixture : public ::testing::Test {
 protected:
  StyleFixture() : env_(dir_.path()) {
    // Not C: on Windows the temporary directory itself is on drive C:, and
    // the host paths of the fixture's files (Host) must stay as they are.
    env_.MapDrive('N', dir_.Path("n"));
    table_.SetToday(results::PackDate(2026, 12, 16));
  }

  // Writes `contents` to `relative`, last written on the given day.
  void Text(const std::string& relative, const std::string& contents, int year = 2026, int month = 12,
            int day = 15) {
    testing_support::WriteHostFile(dir_.Path(relative), contents);
    testing_support::SetHostMtime(dir_.Path(relative), year, month, day);
  }
  // A file of `size` bytes.
  void File(const std::string& relative, std::size_t size, int year = 2026, int month = 12, int day = 15) {
    Text(relative, std::string(size, 'x'), year, month, day);
  }
  void Dir(const std::string& relative) { testing_support::MakeHostDir(dir_.Path(relative)); }
  std::string Host(const std::string& relative) const { return dir_.Path(relative); }

  // One line per link, sorted: "address NetMail ArcMail Files oldest",
  // the oldest date as YYYY-MM-DD.
  std::string Rows() const {
    std::vector<std::string> rows;
    for (const results::LinkTotals& link : table_.Links()) {
      const common::DosDate date = common::DosDate::FromPacked(static_cast<std::uint16_t>(link.OldestDate));
      char day[16];
      std::snprintf(day, sizeof day, "%04d-%02d-%02d", date.year(), date.month(), date.day());
      rows.push_back(fido::AddressText(link.Address) + " " + std::to_string(link.NetMail) + " " +
                     std::to_string(link.ArcMail) + " " + std::to_string(link.Files) + " " + day + "\n");
    }
    std::sort(rows.begin(), rows.end());
    std::string text;
    for (const std::string& row : rows) text += row;
    return text;
  }

  std::string AgeRows() const { return AgeRowsOf(table_); }

  static std::string FatalOf(const std::function<void()>& scan) { return FatalMessageOf(scan); }

  testing_support::ScopedTempDir dir_;
  platform::TestEnv env_;
  results::LinkTable table_;
};

}  // namespace outbound

#endif  // TALLY_TESTS_SUPPORT_STYLE_FIXTURE_H_
