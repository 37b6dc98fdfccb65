#include "outbound/outbound_lint.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "outbound/bso_scan.h"
#include "outbound/health_recorder.h"
#include "outbound/mailer_state.h"
#include "outbound/orphan_bundles.h"
#include "tests/support/style_fixture.h"

namespace outbound {
namespace {

TEST(PacketDestZoneTest, ZoneFromEitherHeaderField) {
  const auto header = [](std::uint16_t fts_zone, std::uint16_t cap, std::uint16_t copy, std::uint16_t zone2plus) {
    std::string h(58, '\0');
    const auto put = [&h](std::size_t at, std::uint16_t v) {
      h[at] = static_cast<char>(v & 0xFF);
      h[at + 1] = static_cast<char>(v >> 8);
    };
    put(0x12, 2);
    put(0x24, fts_zone);
    put(0x28, copy);
    put(0x2C, cap);
    put(0x30, zone2plus);
    return h;
  };
  const struct {
    std::string header;
    std::uint16_t expected;
  } cases[] = {
      {header(2, 0, 0, 0), 2},
      {header(2, 0x0001, 0x0100, 5), 2},   // the FTS-0001 field wins when set
      {header(0, 0x0001, 0x0100, 5), 5},   // type 2+ with a valid capability word
      {header(0, 0x0001, 0x0001, 5), 0},   // copy not byte-swapped: no type 2+
      {header(0, 0x0000, 0x0000, 5), 0},   // no capability
      {header(0, 0, 0, 0), 0},
      {header(2, 0, 0, 0).substr(0, 57), 0},
      {std::string(58, 'p'), 0},  // not a packet header
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].expected, PacketDestZone(cases[i].header)) << i;
}

class OutboundLintTest : public StyleFixture {
 public:
  OutboundLintTest() {
    platform::LocalTime now;
    now.year = 2026;
    now.month = 12;
    now.day = 16;
    now.hour = 12;
    env_.SetNow(now);
  }

  // A file last written at day/hour of December 2026.
  void At(const std::string& relative, const std::string& contents, int day, int hour = 12) {
    Text(relative, contents);
    testing_support::SetHostMtime(Host(relative), 2026, 12, day, hour);
  }

  std::string Lint(LintInput in, const results::Health& health = {}) {
    if (in.bso_roots.empty() && in.other_dirs.empty()) in.bso_roots = {{"out", 2}};
    std::string text;
    for (const results::LintFinding& f : LintOutbound(env_, in, health)) {
      text += std::string(results::LintCodeName(f.code)) + " " + f.path +
              (f.link ? " " + fido::AddressText(*f.link) : "") + "\n";
    }
    return text;
  }

  // A packet header addressed to `zone` (FTS-0001 field).
  static std::string Packet(std::uint16_t zone) {
    std::string h(58, '\0');
    h[0x12] = 2;
    h[0x24] = static_cast<char>(zone);
    return h + "body";
  }
};

// Each reason, from a tree holding exactly one such file beside a clean
// outbound; the run changes nothing on disk.
TEST_F(OutboundLintTest, EachReasonFromOneFile) {
  // "@" stands for the case's own directory.
  const struct {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // path, contents; written on 2026-12-15
    std::string expected;
  } cases[] = {
      {"empty bundle", {{"@/out/0000fe01.mo0", ""}}, "empty-bundle @/out\\0000fe01.mo0\n"},
      {"empty bundle that a flow file names", {{"@/out/0000fe01.tu0", ""}, {"@/out/139c0005.flo", "@/out/0000fe01.tu0\n"}},
       "empty-bundle @/out\\0000fe01.tu0\n"},
      {"tic whose file is gone", {{"@/out/abcd0001.tic", "Area NODEDIFF\r\nFile nodediff.a01\r\nTo 2:5020/7\r\n"}},
       "tic-file-gone @/out\\abcd0001.tic 2:5020/7.0\n"},
      {"old tosser temporary", {{"@/out/00ab12cd.pkttmp", "x"}}, "old-temporary @/out\\00ab12cd.pkttmp\n"},
      {"old temporary", {{"@/out/sq123.TMP", "x"}}, "old-temporary @/out\\sq123.TMP\n"},
      {"old dollar temporary", {{"@/out/x.$$$", "x"}}, "old-temporary @/out\\x.$$$\n"},
      {"flow file in a zone directory no mailer uses", {{"@/out.0001/007d0001.flo", "x\n"}},
       "wrong-zone @/out.0001\\007d0001.flo 1:125/1.0\n"},
      {"packet in the root's own zone as a sibling", {{"@/out.002/139c0001.cut", Packet(2)}},
       "wrong-zone @/out.002\\139c0001.cut 2:5020/1.0\n"},
      {"packet addressed to another zone", {{"@/out/139c0001.out", Packet(1)}},
       "wrong-zone @/out\\139c0001.out 2:5020/1.0\n"},
      {"point 0 in a point directory", {{"@/out/139c0001.pnt/00000000.hlo", "x\n"}},
       "no-such-point @/out\\139c0001.pnt\\00000000.hlo 2:5020/1.0\n"},
      {"point above 65535", {{"@/out/139c0001.pnt/00010000.out", Packet(2)}},
       "no-such-point @/out\\139c0001.pnt\\00010000.out 2:5020/1.0\n"},
      {"name in another letter case", {{"@/files/Report.TXT", "r"}, {"@/out/139c0002.flo", "@/files/report.txt\n"}},
       "case-only-name @/files/report.txt\n"},
      {"old empty poll", {{"@/out/139c0003.clo", ""}}, "old-empty-poll @/out\\139c0003.clo 2:5020/3.0\n"},
  };
  // Dates that differ from the 15th: a day old and more, or past 14 days.
  const std::map<std::string, int> days = {{"pkttmp", 15}, {"TMP", 14}, {"$$$", 14}, {"clo", 2}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string at = "c" + std::to_string(++n);
    const auto here = [&at](std::string text) {
      for (std::size_t i = text.find('@'); i != std::string::npos; i = text.find('@', i)) text.replace(i, 1, at);
      return text;
    };
    // Beside files that are all in order.
    At(here("@/out/139c0001.flo"), here("@/out/0000fe01.we1\n"), 15);
    At(here("@/out/0000fe01.we1"), "bundle", 15);
    At(here("@/out/139c0001.hut"), Packet(2), 15);
    At(here("@/out/TOBESENT.$$$"), "", 1);
    At(here("@/out/fresh.tmp"), "", 16, 1);
    At(here("@/out/abcd0002.tic"), "File abcd.zip\r\n", 15);
    At(here("@/out/ABCD.ZIP"), "zip", 15);
    At(here("@/out/139c0004.flo"), "", 10);  // a poll younger than 14 days
    At(here("@/out.001/007d0001.out"), Packet(1), 15);
    for (const auto& [path, contents] : c.files) {
      const std::string ext = path.substr(path.find_last_of('.') + 1);
      // The tosser's temporary is 25 hours old.
      At(here(path), here(contents), days.count(ext) != 0 ? days.at(ext) : 15, ext == "pkttmp" ? 11 : 12);
    }
    const std::string before = testing_support::HostTree(dir_.Path(at));
    LintInput in;
    in.bso_roots = {{at + "/out", 2}};
    // The scan notes what waiting items name.
    results::Health health;
    ScannedDirs scanned;
    HealthRecorder recorder(health);
    ScanBsoRoot(env_, at + "/out", 2, table_, scanned, recorder);
    EXPECT_EQ(here(c.expected), Lint(in, health)) << c.name;
    EXPECT_EQ(before, testing_support::HostTree(dir_.Path(at))) << c.name;
  }
}

TEST_F(OutboundLintTest, LinkAlertDaysCaseSensitivityAndOtherDirectories) {
  At("out/139c0003.clo", "", 10);       // 6 days
  At("out/139c0004.flo", "", 10);
  At("amiga/2.5020.9.0.tmp", "", 1);     // an Amiga-style directory
  At("amiga/0000fe01.mo0", "", 15);
  // A directory that sent bundles come from: temporaries looked up, its
  // bundles not sized again.
  At("tmail/0000fe01.su0", "", 15);
  At("tmail/0000fe01.mo1", "bundle", 15);
  At("tmail/old.$$$", "", 3);
  const std::map<fido::FidoAddress, int> own = {{{2, 5020, 3, 0}, 5}};
  LintInput in;
  in.bso_roots = {{"out", 2}};
  in.other_dirs = {"amiga"};
  in.link_alert_days = &own;
  results::Health health;
  health.named_dirs["TMAIL\\"] = {"tmail\\", true, {"0000FE01.MO1"}};
  // A file area that attached files come from, but no bundle: its own
  // temporaries are none of the lint's business.
  At("area/old.tmp", "", 1);
  health.named_dirs["AREA\\"] = {"area\\", true, {"README.TXT"}};
  health.orphan_bundles.push_back({"tmail\\0000fe01.su0", 0, {}});
  health.case_only_names = {"files/report.txt", "files/report.txt"};  // named twice: one finding
  EXPECT_EQ(
      "empty-bundle amiga\\0000fe01.mo0\n"
      "old-temporary amiga\\2.5020.9.0.tmp\n"
      "old-temporary tmail\\old.$$$\n"
      "case-only-name files/report.txt\n"
      "old-empty-poll out\\139c0003.clo 2:5020/3.0\n"
      "orphan-bundle tmail\\0000fe01.su0\n",
      Lint(in, health));
  // Where the host ignores letter case, so does every mailer on it.
  in.case_sensitive_host = false;
  EXPECT_EQ(std::string::npos, Lint(in, health).find("case-only-name"));
}

// The orphan search, the mailer's flags and the lint read one listing of
// each directory: an outbound whose flow files name bundles beside them
// (their sizes as the scan took them) and elsewhere.
TEST_F(OutboundLintTest, OneListingServesEveryPass) {
  At("out/139c0001.flo", "out/0000fe01.we1\nout/0000fe01.we2\nbox/0000fe02.mo0\n", 15);
  At("out/0000fe01.we1", "bundle", 15);
  At("out/0000fe01.we2", "", 15);  // named, but empty
  At("out/0000fe01.we3", "", 15);  // named by nothing, and empty
  At("out/0000fe01.we4", "x", 15);  // named by nothing
  At("out/139c0001.bsy", "", 16, 11);
  At("out/139c0001.hut", Packet(3), 15);
  At("box/0000fe02.mo0", "b", 15);
  At("box/0000fe02.mo1", "b", 15);  // named by nothing
  At("box/old.tmp", "", 1);
  results::Health health;
  ScannedDirs scanned;
  HealthRecorder recorder(health);
  ScanBsoRoot(env_, "out", 2, table_, scanned, recorder);
  LintInput in;
  in.bso_roots = {{"out", 2}};

  QueueListings listings(env_, in.bso_roots);
  FindOrphanBundles(env_, health, listings);
  std::vector<std::string> orphans;
  for (const results::OrphanBundle& o : health.orphan_bundles) orphans.push_back(o.path + " " + std::to_string(o.size));
  EXPECT_EQ((std::vector<std::string>{"box/0000fe02.mo1 1", "out/0000fe01.we3 0", "out/0000fe01.we4 1"}), orphans);
  const results::MailerState state = ReadMailerState(env_, listings, 12);
  ASSERT_EQ(1u, state.links.size());
  EXPECT_EQ((fido::FidoAddress{2, 5020, 1, 0}), state.links[0].link);
  ASSERT_EQ(1u, state.links[0].busy.size());
  EXPECT_EQ("out\\139c0001.bsy", state.links[0].busy[0].path);
  EXPECT_EQ(3600, state.links[0].busy[0].age_seconds);
  std::string text;
  for (const results::LintFinding& f : LintOutbound(env_, in, health, listings)) {
    text += std::string(results::LintCodeName(f.code)) + " " + f.path + (f.link ? " " + fido::AddressText(*f.link) : "") + "\n";
  }
  EXPECT_EQ(
      "empty-bundle out\\0000fe01.we2\n"
      "empty-bundle out\\0000fe01.we3\n"
      "old-temporary box/old.tmp\n"
      "wrong-zone out\\139c0001.hut 2:5020/1.0\n"
      "orphan-bundle box/0000fe02.mo1\n"
      "orphan-bundle out/0000fe01.we3\n"
      "orphan-bundle out/0000fe01.we4\n",
      text);
  // Each pass on its own finds the same.
  EXPECT_EQ(text, Lint(in, health));
}

}  // namespace
}  // namespace outbound
