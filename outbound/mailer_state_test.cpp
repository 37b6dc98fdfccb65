#include "outbound/mailer_state.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/style_fixture.h"

namespace outbound {
namespace {

TEST(ParseHoldFileTest, ReadsTheNumberAsBinkdDoes) {
  const struct {
    std::string text;
    std::int64_t expected;
  } cases[] = {
      {"1797415200", 1797415200},
      {"  1797415200\r\n", 1797415200},
      {"+12abc", 12},
      {"-5", -5},
      {"0", 0},
      {"9223372036854775807", 9223372036854775807},
  };
  for (const auto& c : cases) {
    const std::optional<std::int64_t> value = ParseHoldFile(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(c.expected, *value) << c.text;
  }
  for (const std::string text : {"", "  ", "abc", "-", "+ 5", "9223372036854775808", "99999999999999999999"}) {
    EXPECT_FALSE(ParseHoldFile(text).has_value()) << text;
  }
}

TEST(ParseTryFileTest, CountsAndLastError) {
  const std::string long_text(300, 'e');
  const struct {
    std::string bytes;
    int good, failed;
    std::string error;
  } cases[] = {
      {std::string("\x02\x00\x03\x01\x07timeout", 12), 2, 259, "timeout"},
      {std::string("\x00\x00\x05\x00\x00", 5), 0, 5, ""},
      {std::string("\x01\x00\x02\x00", 4), 1, 2, ""},
      // Shorter than the two counts: binkd reads no sessions.
      {std::string("\x01\x00\x02", 3), 0, 0, ""},
      {"", 0, 0, ""},
      // binkd keeps the low eight bits of a longer text's length.
      {std::string("\x00\x00\x01\x00\x2C", 5) + long_text, 0, 1, long_text},
      {std::string("\xFF\xFF\xFF\xFF\x05", 5) + "a\rb\x1B\x7F", 65535, 65535, "a?b??"},
  };
  for (const auto& c : cases) {
    const results::TryRecord record = ParseTryFile(c.bytes);
    EXPECT_EQ(c.good, record.good) << c.error;
    EXPECT_EQ(c.failed, record.failed) << c.error;
    EXPECT_EQ(c.error, record.last_error);
  }
}

class MailerStateTest : public StyleFixture {
 protected:
  MailerStateTest() {
    platform::LocalTime now;
    now.year = 2026;
    now.month = 12;
    now.day = 16;
    now.hour = 12;
    env_.SetNow(now);
    env_.SetUtcOffset(60);
  }

  void Flag(const std::string& relative, int day, int hour, int minute = 0, int second = 0) {
    Text(relative, "");
    testing_support::SetHostMtime(Host(relative), 2026, 12, day, hour, minute, second);
  }

  static std::string Clock(const platform::LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
  }

  // One line per link: address, its busy flags, hold and tries.
  static std::string Describe(const results::MailerState& state) {
    std::string text;
    for (const results::LinkMailerState& link : state.links) {
      text += fido::AddressText(link.link);
      for (const results::BusyFlag& flag : link.busy) {
        text += " " + flag.kind + " " + std::to_string(flag.age_seconds) + (flag.stale ? " stale" : "");
      }
      if (link.hold_until) {
        text += " hold " + std::to_string(*link.hold_until) + " " + Clock(link.hold_until_local) +
                (link.hold_expired ? " expired" : "");
      }
      if (link.tries) {
        text += " tries " + std::to_string(link.tries->good) + "/" + std::to_string(link.tries->failed) + " '" +
                link.tries->last_error + "'";
      }
      text += "\n";
    }
    return text;
  }
};

TEST_F(MailerStateTest, FlagsPerLinkInZoneAndPointDirectories) {
  // Now is 2026-12-16 12:00 local, 11:00 UTC; flags are stale after 12 hours.
  Flag("out/139c0001.bsy", 15, 20);            // 16 hours
  Flag("out/139C0002.CSY", 16, 6);             // 6 hours
  Flag("out/139c0004.bsy", 16, 0);             // exactly 12 hours: not yet stale
  Flag("out/139c0005.bsy", 15, 23, 59, 59);    // one second more
  Flag("out/139c0001.PNT/00000007.bsy", 16, 11);
  Flag("out/139c0001.PNT/00010007.bsy", 1, 1);  // no point: passed over
  Text("out.001/007d0001.hld", "1797415200");   // 2026-12-16 10:00 UTC: passed
  Text("out/139c0003.hld", "1797755400\n");     // 2026-12-20 08:30 UTC
  Text("out/139c0003.try", std::string("\x00\x00\x02\x00\x10" "connection refused", 23));
  Text("out/139c0006.hld", "soon");             // unreadable: no hold
  Flag("out.002/139c0009.bsy", 1, 1);           // the root's own zone as a sibling: no mailer looks there
  Text("out/139c0001.flo", "");
  Text("out/readme.bsy", "");

  const std::string before = testing_support::HostTree(dir_.path());
  const results::MailerState state = ReadMailerState(env_, {{"out", 2}}, 12);
  EXPECT_EQ(
      "1:125/1.0 hold 1797415200 2026-12-16T11:00:00 expired\n"
      "2:5020/1.0 bsy 57600 stale\n"
      "2:5020/1.7 bsy 3600\n"
      "2:5020/2.0 csy 21600\n"
      "2:5020/3.0 hold 1797755400 2026-12-20T09:30:00 tries 0/2 'connection refused'\n"
      "2:5020/4.0 bsy 43200\n"
      "2:5020/5.0 bsy 43201 stale\n",
      Describe(state));
  EXPECT_EQ(12, state.busy_stale_hours);
  EXPECT_TRUE(state.links[1].HasStaleBusy());
  EXPECT_FALSE(state.links[2].HasStaleBusy());
  EXPECT_EQ(before, testing_support::HostTree(dir_.path()));
}

TEST_F(MailerStateTest, LimitAndRootsAreHonoured) {
  Flag("out/139c0001.bsy", 16, 9);  // 3 hours
  Flag("z2/139c0002.bsy", 16, 9);
  Dir("gone");
  // A root reached twice counts its flags once; a missing root adds nothing.
  const results::MailerState state = ReadMailerState(env_, {{"out", 2}, {"OUT/", 2}, {"z2", 2}, {"nowhere", 2}}, 2);
  EXPECT_EQ("2:5020/1.0 bsy 10800 stale\n2:5020/2.0 bsy 10800 stale\n", Describe(state));
  EXPECT_EQ("", Describe(ReadMailerState(env_, {{"gone", 2}}, 12)));
}

}  // namespace
}  // namespace outbound
