#include "msgbase/posting_header.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace msgbase {
namespace {

platform::LocalTime At(int year, int month, int day, int hour, int minute, int second, int hundredths = 0) {
  platform::LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.hundredths = hundredths;
  return t;
}

TEST(MsgIdTest, SerialAtFixedClocks) {
  // 2001 and 2004 leave remainder 0 modulo 3, 2000 leaves 2.
  const struct {
    platform::LocalTime now;
    std::uint32_t serial;
  } cases[] = {
      {At(2001, 1, 1, 0, 0, 0, 0), 55296000},
      {At(2001, 1, 1, 0, 0, 0, 4), 55296000},
      {At(2001, 1, 1, 0, 0, 0, 5), 55296001},
      {At(2001, 1, 1, 0, 0, 0, 95), 55296019},
      {At(2001, 1, 1, 0, 0, 0, 99), 55296019},
      {At(2001, 1, 1, 0, 0, 1, 0), 55296020},
      {At(2004, 1, 1, 0, 0, 0, 0), 55296000},  // three years on: the same serial
      {At(1998, 3, 5, 7, 4, 9, 0), 169852980},
      {At(2000, 12, 31, 23, 59, 59, 99), 1983743999},  // the greatest value
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.serial, MsgIdSerialAt(c.now))
        << c.now.year << "-" << c.now.month << "-" << c.now.day << " " << c.now.hour << ":" << c.now.minute
        << ":" << c.now.second << "." << c.now.hundredths;
  }
}

TEST(MsgIdTest, LinesCountUpFromTheInitialSerial) {
  MsgId id;
  id.InitMsgId("2:5020/1234.5@fidonet", At(2001, 1, 1, 0, 0, 0));
  EXPECT_EQ("\x01MSGID: 2:5020/1234.5@fidonet 034bc000", id.NextMsgIdLine());
  EXPECT_EQ("\x01MSGID: 2:5020/1234.5@fidonet 034bc001", id.NextMsgIdLine());
  EXPECT_EQ(55296002u, id.serial());

  id.InitMsgId("1:2/3.0", At(2000, 12, 31, 23, 59, 59, 99));
  EXPECT_EQ("\x01MSGID: 1:2/3.0 763d87ff", id.NextMsgIdLine());
}

TEST(MsgIdTest, FirstSerialAfterEarlierRuns) {
  constexpr std::uint32_t kYear = 642816000;
  const struct {
    const char* name;
    std::uint32_t wanted;
    std::optional<std::uint32_t> last;
    std::uint32_t first;
  } cases[] = {
      {"no earlier run", 1000, std::nullopt, 1000},
      {"clock past the last serial", 1000, 999, 1000},
      {"clock at the last serial", 1000, 1000, 1001},
      {"clock turned back an hour", 1000, 1000 + 72000, 1000 + 72001},
      {"clock behind by just under a year", 1000, 1000 + kYear - 1, 1000 + kYear},
      {"clock behind by a year", 1000, 1000 + kYear, 1001 + kYear},
      {"clock stepped back across the start of the cycle", 600, 3 * kYear - 600, 3 * kYear - 599},
      {"block runs on through 0", 1000, 0xFFFFFFFD, 0xFFFFFFFE},
      {"the last serial FFFFFFFF hex", 1000, 0xFFFFFFFF, 1000},
      {"block just fits", 0xFFFFFFF0, 0xFFFFFFFB, 0xFFFFFFFC},
  };
  for (const auto& c : cases) EXPECT_EQ(c.first, FirstSerial(c.wanted, c.last, 4)) << c.name;
}

// Records what the MSGID asks of its store.
class FakeStore : public SerialStore {
 public:
  std::uint32_t Reserve(std::uint32_t wanted, std::uint32_t count) override {
    calls.push_back({wanted, count});
    return wanted + 100;
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
};

TEST(MsgIdTest, FirstLineReservesTheRunsSerials) {
  FakeStore store;
  MsgId id;
  id.InitMsgId("1:2/3", At(2001, 1, 1, 0, 0, 0), &store);
  EXPECT_TRUE(store.calls.empty());  // a run that posts nothing leaves the store alone
  EXPECT_EQ("\x01MSGID: 1:2/3 034bc064", id.NextMsgIdLine());
  for (int k = 1; k < 4; ++k) id.NextMsgIdLine();
  ASSERT_EQ(1u, store.calls.size());
  EXPECT_EQ(std::make_pair(55296000u, 4u), store.calls[0]);
  // A fifth line reserves the next block.
  EXPECT_EQ("\x01MSGID: 1:2/3 034bc0cc", id.NextMsgIdLine());
  ASSERT_EQ(2u, store.calls.size());
  EXPECT_EQ(55296000u + 104, store.calls[1].first);
}

TEST(FtsDateTextTest, Cases) {
  const struct {
    platform::LocalTime now;
    const char* text;
  } cases[] = {
      {At(1998, 3, 5, 7, 4, 9), "05 Mar 98  07:04:09"},
      {At(2000, 1, 1, 0, 0, 0), "01 Jan 00  00:00:00"},
      {At(2009, 12, 31, 23, 59, 59), "31 Dec 09  23:59:59"},
      {At(2024, 2, 29, 12, 30, 5), "29 Feb 24  12:30:05"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, FtsDateText(c.now)) << c.text;
}

TEST(StampNowTest, PacksDateAndTime) {
  const DosStamp stamp = StampNow(At(1998, 3, 5, 7, 4, 9));
  EXPECT_EQ(9317, stamp.Date);   // 2465 hex
  EXPECT_EQ(14468, stamp.Time);  // 3884 hex: 9 seconds count as 4 two-second steps

  const DosStamp late = StampNow(At(2107, 12, 31, 23, 59, 59));
  EXPECT_EQ(0xFF9F, late.Date);
  EXPECT_EQ(0xBF7D, late.Time);
}

TEST(PreparePostingHeaderTest, FillsThePostingFieldsOnly) {
  const fido::FidoAddress own{2, 5020, 1234, 5};
  fido::MsgHeader header;
  header.FromName = "Sysop";
  header.Subject = "Poll";
  header.Attribute = 0x0008;
  header.Size = 777;
  header.Date = 9317;

  PreparePostingHeader(1, BaseKind::kMsg, own, &header);
  EXPECT_EQ("OutBound Tallykeeper", header.FromName);
  EXPECT_EQ("All", header.ToName);
  EXPECT_EQ("OutBound tally #1", header.Subject);
  EXPECT_EQ(own, header.OrigAddr);
  EXPECT_EQ(own, header.DestAddr);
  EXPECT_EQ(0x0180, header.Attribute);  // replaced whole: Local + KillSent
  EXPECT_EQ(777u, header.Size);
  EXPECT_EQ(9317, header.Date);

  PreparePostingHeader(2, BaseKind::kSquish, own, &header);
  EXPECT_EQ("OutBound tally #2", header.Subject);
  EXPECT_EQ(0x0100, header.Attribute);  // Local alone
}

}  // namespace
}  // namespace msgbase
