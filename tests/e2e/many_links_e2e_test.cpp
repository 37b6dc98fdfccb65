// A hub's outbound: a thousand links in a BinkleyTerm-style outbound, run
// from tally.ctl to both report files, a *.msg posting and a Squish
// posting, each checked row by row.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "driver/run.h"
#include "fido/stored_msg.h"
#include "msgbase/squish_format.h"
#include "platform/test_env.h"
#include "tests/support/box_text.h"
#include "tests/support/temp_dir.h"

namespace {

using report::Cp437;
using testing_support::ReadHostFile;
using testing_support::ScopedTempDir;
using testing_support::SetHostMtime;
using testing_support::WriteHostFile;

constexpr int kLinks = 1000;
// Link 2:5020/n has a NetMail packet of n bytes: 500 500 bytes in all.
constexpr int kGrandTotal = kLinks * (kLinks + 1) / 2;

// `bytes` as a report writes a size below a million: right-aligned in 7
// characters, thousands set off by a space.
std::string Size(int bytes) {
  std::string digits = std::to_string(bytes);
  if (bytes > 999) digits.insert(digits.size() - 3, 1, ' ');
  return std::string(7 - digits.size(), ' ') + digits;
}

// The report row of link 2:5020/n: every packet is 3 days old, and the
// share is 1000 n / 500 500 tenths of a percent, halves rounded up.
std::string Row(int node) {
  const int tenths = (2000 * node + kGrandTotal) / (2 * kGrandTotal);
  char row[160];
  std::snprintf(row, sizeof row, "║ %-16s│ %s  │       0  │       0  │ %s  │  3 │ %3d.%d%% ║",
                ("2:5020/" + std::to_string(node) + ".0").c_str(), Size(node).c_str(), Size(node).c_str(),
                tenths / 10, tenths % 10);
  return Cp437(row);
}

std::string Lines(const std::vector<std::string>& lines, const char* eol) {
  std::string text;
  for (const std::string& line : lines) text += line + eol;
  return text;
}

TEST(ManyLinksTest, EveryLinkInBothReportsAndBothPostings) {
  ScopedTempDir dir;
  for (int node = 1; node <= kLinks; ++node) {
    char name[32];
    std::snprintf(name, sizeof name, "outb/139c%04x.out", static_cast<unsigned>(node));
    WriteHostFile(dir.Path(name), std::string(static_cast<std::size_t>(node), 'p'));
    SetHostMtime(dir.Path(name), 1997, 10, 2);
  }
  std::filesystem::create_directories(dir.Path("msgs"));
  WriteHostFile(dir.Path("tally.ctl"),
                "Mailer BSO\r\nAddress 2:5020/1.0\r\nOrigin Hub\r\nOutbound outb\r\n"
                "ReportSummary sum.txt\r\nMSGReportSummary msgs\r\nSQReportSummary hub\r\nReportTen ten.txt\r\n");
  platform::TestEnv env(dir.path());  // the clock shows 5 October 1997
  ASSERT_EQ(0, driver::RunTally(env)) << env.console();

  const std::string frame_top = Cp437("╔═════════════════╤══════════╤══════════╤══════════╤══════════╤════╤════════╗");
  const std::string heading = Cp437("║     Address     │ NetMail  │ ArcMail  │  Files   │ Summary  │D/H │   %%   ║");
  const std::string separator = Cp437("╠═════════════════╪══════════╪══════════╪══════════╪══════════╪════╪════════╣");
  const std::string bottom = Cp437("╚═════════════════╧══════════╧══════════╧══════════╧══════════╧════╧════════╝");
  const std::string title = " OutBound Tally                                   Sunday, 5 Okt 97, 09:05:03";

  std::vector<std::string> summary = {title, "", "                           Summary link statistic", frame_top,
                                      heading, separator};
  for (int node = 1; node <= kLinks; ++node) summary.push_back(Row(node));
  summary.push_back(separator);
  summary.push_back(Cp437("║ Total OutBound  │ 500 500  │       0  │       0  │ 500 500  │  3 │ 100.0% ║"));
  summary.push_back(bottom);
  EXPECT_EQ(Lines(summary, "\r\n"), ReadHostFile(dir.Path("sum.txt")));

  // Top ten by size, largest first; low ten keeps that order, the smallest
  // link last.
  std::vector<std::string> ten = {title, "", "                           Top ten link statistic", frame_top,
                                  heading, separator};
  for (int node = kLinks; node > kLinks - 10; --node) ten.push_back(Row(node));
  for (const std::string& line : {bottom, std::string(), std::string(),
                                  std::string("                           Low ten link statistic"), frame_top,
                                  heading, separator}) {
    ten.push_back(line);
  }
  for (int node = 10; node >= 1; --node) ten.push_back(Row(node));
  ten.push_back(bottom);
  EXPECT_EQ(Lines(ten, "\r\n"), ReadHostFile(dir.Path("ten.txt")));

  // Both postings carry the summary whole after the MSGID line, followed
  // by the message tail: lines end in CR LF in the *.msg message, in CR
  // alone in the Squish one.
  summary.insert(summary.end(), {"", "--- Tally 1.80beta/OS2", " * Origin: Hub"});
  const std::string text = Lines(summary, "\r");
  ASSERT_GT(text.size(), 65535u);

  const std::string msg = ReadHostFile(dir.Path("msgs/1.msg"));
  ASSERT_GT(msg.size(), fido::kStoredHeaderSize);
  const std::size_t msg_text = msg.find("\r\n", fido::kStoredHeaderSize) + 2;
  EXPECT_EQ(Lines(summary, "\r\n") + '\0', msg.substr(msg_text));

  const std::string sqd = ReadHostFile(dir.Path("hub.sqd"));
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(sqd.data()), sqd.size());
  msgbase::SquishBaseHeader base;
  msgbase::SquishFrameHeader frame;
  ASSERT_TRUE(msgbase::DecodeBaseHeader(bytes, &base));
  EXPECT_EQ(1u, base.MessageCount);
  ASSERT_TRUE(msgbase::DecodeFrameHeader(bytes.subspan(base.FirstFrame), &frame));
  const std::size_t text_at = base.FirstFrame + msgbase::kSquishFrameHeaderSize +
                              msgbase::kSquishMessageHeaderSize + frame.ControlLength;
  const std::size_t message_end = base.FirstFrame + msgbase::kSquishFrameHeaderSize + frame.MessageLength;
  ASSERT_EQ(sqd.size(), message_end);
  EXPECT_EQ(text, sqd.substr(text_at));
  EXPECT_EQ(frame.MessageLength, frame.FrameLength);
  EXPECT_EQ(base.EndOfData, sqd.size());
}

}  // namespace
