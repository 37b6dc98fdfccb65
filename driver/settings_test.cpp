#include "driver/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "common/fatal_error.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace driver {
namespace {

// Each key lands in the output record of its own report.
TEST(SettingsTest, OutputsOfEachReport) {
  ControlFile ctl;
  ctl.Parse(
      "Mailer SF-Mail\r\nMailerCtl sf.cfg\r\nAddress 2:5020/1.0\r\nOrigin An_Origin\r\n"
      "ReportSummary a.txt\r\nMSGReportSummary B\\\r\nSQReportSummary C\r\n"
      "ReportTen d.txt\r\nMSGReportTen E\\\r\nSQReportTen F\r\n");
  const RunSettings s = TakeSettings(ctl);
  EXPECT_EQ(fido::MailerKind::kSfMail, s.mailer_kind);
  EXPECT_EQ("SF-Mail", s.mailer_type);
  EXPECT_EQ("a.txt", s.summary.file);
  EXPECT_EQ("B\\", s.summary.msg_base);
  EXPECT_EQ("C", s.summary.squish_base);
  EXPECT_EQ("d.txt", s.top_low_ten.file);
  EXPECT_EQ("E\\", s.top_low_ten.msg_base);
  EXPECT_EQ("F", s.top_low_ten.squish_base);
  EXPECT_EQ("An Origin", s.origin);

  ControlFile bare;
  bare.Parse("Mailer T-Mail\r\nMailerCtl t.ctl\r\nAddress 2:5020/1.0\r\nOrigin o\r\n");
  const RunSettings none = TakeSettings(bare);
  EXPECT_EQ(fido::MailerKind::kTMail, none.mailer_kind);
  EXPECT_TRUE(none.summary.file.empty() && none.summary.msg_base.empty() && none.summary.squish_base.empty());
  EXPECT_TRUE(none.top_low_ten.file.empty() && none.top_low_ten.msg_base.empty() &&
              none.top_low_ten.squish_base.empty());
}

// HTMLReport and PrometheusFile name the status outputs; --html and
// --prometheus override them as --json overrides JSONReport.
TEST(SettingsTest, StatusOutputs) {
  testing_support::ScopedTempDir dir;
  testing_support::WriteHostFile(dir.Path("tally.ctl"),
                                 "Mailer BSO\r\nAddress 2:5020/1.0\r\nOrigin o\r\nOutbound out\r\n"
                                 "HTMLReport page.html\r\nPrometheusFile tally.prom\r\n");
  const struct {
    bool dry_run, check;
    const char* html_option;  // nullptr: none
    const char* html;
    const char* prometheus;
  } cases[] = {
      {false, false, nullptr, "page.html", "tally.prom"},
      {false, false, "x.html", "x.html", "tally.prom"},
      {true, false, nullptr, "", ""},
      {true, false, "-", "-", ""},
      {false, true, "x.html", "", ""},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.dry_run = c.dry_run;
    options.check = c.check;
    if (c.html_option != nullptr) options.html = c.html_option;
    platform::TestEnv env(dir.path());
    const RunSettings s = LoadSettings(env, options);
    EXPECT_EQ(c.html, s.html_report) << c.dry_run << c.check << (c.html_option ? c.html_option : "");
    EXPECT_EQ(c.prometheus, s.prometheus_file) << c.dry_run << c.check;
  }
}

// AgeBands takes four rising numbers of days; anything else ends the run.
TEST(SettingsTest, AgeBands) {
  const std::string head = "Mailer T-Mail\r\nMailerCtl t.ctl\r\nAddress 2:5020/1.0\r\nOrigin o\r\n";
  const struct {
    const char* line;  // nullptr: no AgeBands line
    report::AgeBands bands;
    bool good;
  } cases[] = {
      {nullptr, {7, 14, 21, 28}, true},
      {"AgeBands 1 2 3 4", {1, 2, 3, 4}, true},
      {"AgeBands\t3  10 30 9999 ; days", {3, 10, 30, 9999}, true},
      {"AgeBands 7 14 21", {}, false},
      {"AgeBands 7 14 21 28 35", {}, false},
      {"AgeBands 7 7 21 28", {}, false},
      {"AgeBands 14 7 21 28", {}, false},
      {"AgeBands 0 7 21 28", {}, false},
      {"AgeBands 7 14 21 x", {}, false},
      {"AgeBands 7 14 21 10000", {}, false},
  };
  for (const auto& c : cases) {
    ControlFile ctl;
    ctl.Parse(head + (c.line ? std::string(c.line) + "\r\n" : ""));
    try {
      const RunSettings s = TakeSettings(ctl);
      EXPECT_TRUE(c.good) << c.line;
      EXPECT_EQ(c.bands, s.age_bands) << (c.line ? c.line : "none");
    } catch (const common::Fatal& fatal) {
      EXPECT_FALSE(c.good) << c.line;
      EXPECT_EQ("Error in AgeBands variable.", fatal.message) << c.line;
    }
  }
}

// AgeBuckets takes one to five rising days, each with "d", and "older";
// anything else ends the run with the line it read.
TEST(SettingsTest, AgeBuckets) {
  const std::string head = "Mailer T-Mail\r\nMailerCtl t.ctl\r\nAddress 2:5020/1.0\r\nOrigin o\r\n";
  const struct {
    const char* line;  // nullptr: no AgeBuckets line
    report::AgeBuckets buckets;
    bool good;
  } cases[] = {
      {nullptr, {1, 3, 7, 14, 28}, true},
      {"AgeBuckets 1d 3d 7d 14d 28d older", {1, 3, 7, 14, 28}, true},
      {"AgeBuckets 7D 14d 21d 28d OLDER ; as the managers colour", {7, 14, 21, 28}, true},
      {"AgeBuckets 9999d older", {9999}, true},
      {"AgeBuckets older", {}, false},
      {"AgeBuckets 1d 3d 7d", {}, false},
      {"AgeBuckets 1d 2d 3d 4d 5d 6d older", {}, false},
      {"AgeBuckets 1 3 7 older", {}, false},
      {"AgeBuckets 3d 3d older", {}, false},
      {"AgeBuckets 7d 3d older", {}, false},
      {"AgeBuckets 0d older", {}, false},
      {"AgeBuckets 10000d older", {}, false},
      {"AgeBuckets d older", {}, false},
      {"AgeBuckets 1w older", {}, false},
      {"AgeBuckets -1d older", {}, false},
      {"AgeBuckets 1d older 3d", {}, false},
  };
  for (const auto& c : cases) {
    ControlFile ctl;
    ctl.Parse(head + (c.line ? std::string(c.line) + "\r\n" : ""));
    try {
      const RunSettings s = TakeSettings(ctl);
      EXPECT_TRUE(c.good) << c.line;
      EXPECT_EQ(c.buckets, s.age_buckets) << (c.line ? c.line : "none");
    } catch (const common::Fatal& fatal) {
      EXPECT_FALSE(c.good) << c.line;
      EXPECT_EQ("Error in AgeBuckets variable.", fatal.message) << c.line;
      EXPECT_NE(std::string::npos, fatal.detail.find("older")) << fatal.detail;
    }
  }
}

// ReportAges and its postings land in the ages report's record; it has no
// packet.
TEST(SettingsTest, OutputsOfTheAgesReport) {
  ControlFile ctl;
  ctl.Parse(
      "Mailer T-Mail\r\nMailerCtl t.ctl\r\nAddress 2:5020/1.0\r\nOrigin o\r\n"
      "ReportAges ages.txt\r\nMSGReportAges M\\\r\nSQReportAges S\r\nJAMReportAges J\r\n");
  const RunSettings s = TakeSettings(ctl);
  EXPECT_EQ("ages.txt", s.ages.file);
  EXPECT_EQ("M\\", s.ages.msg_base);
  EXPECT_EQ("S", s.ages.squish_base);
  EXPECT_EQ("J", s.ages.jam_base);
  EXPECT_TRUE(s.ages.packet.dir.empty());
  EXPECT_TRUE(s.summary.file.empty() && s.top_low_ten.file.empty());
}

// The command line overrides tally.ctl in the finished record: --alert-days
// the AlertDays key, --json the JSONReport key; a dry run writes no JSON
// unless --json asks, a check none at all.
TEST(SettingsTest, CommandLineOverrides) {
  testing_support::ScopedTempDir dir;
  testing_support::WriteHostFile(dir.Path("tally.ctl"),
                                 "Mailer BSO\r\nAddress 2:5020/1.0\r\nOrigin o\r\nOutbound out\r\n"
                                 "JSONReport r.json\r\nAlertDays 7\r\n");
  const struct {
    bool dry_run, check;
    const char* json_option;  // nullptr: none
    int alert_days_option;    // 0: none
    const char* json;
    int alert_days;
  } cases[] = {
      {false, false, nullptr, 0, "r.json", 7},
      {false, false, nullptr, 3, "r.json", 3},
      {false, false, "x.json", 0, "x.json", 7},
      {true, false, nullptr, 0, "", 7},
      {true, false, "-", 0, "-", 7},
      {false, true, "x.json", 0, "", 7},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.dry_run = c.dry_run;
    options.check = c.check;
    if (c.json_option != nullptr) options.json = c.json_option;
    if (c.alert_days_option != 0) options.alert_days = c.alert_days_option;
    platform::TestEnv env(dir.path());
    const RunSettings s = LoadSettings(env, options);
    const std::string name = std::string(c.dry_run ? "--dry-run " : "") + (c.check ? "--check " : "") +
                             (c.json_option ? std::string("--json ") + c.json_option : "") + " " +
                             std::to_string(c.alert_days_option);
    EXPECT_EQ(c.json, s.json_report) << name;
    EXPECT_EQ(c.alert_days, s.alert_days) << name;
  }
}

// Mailer husky without MailerCtl reads the fidoconfig that $FIDOCONFIG
// names: its links' names, pauses and AutoPause days join the settings.
TEST(SettingsTest, HuskyLinksFromFidoConfig) {
  testing_support::ScopedTempDir dir;
  testing_support::WriteHostFile(dir.Path("tally.ctl"), "Mailer husky\r\nAddress 2:5020/1.0\r\nOrigin o\r\n");
  testing_support::WriteHostFile(dir.Path("fido/config"),
                                 "Address 2:5020/1\nOutbound out\n"
                                 "Link Uplink\n  Aka 2:5020/2\n  AutoPause 30\n"
                                 "Link Point\n  Aka 2:5020/1.7\n  Pause\n");
  platform::TestEnv env(dir.path());
  env.SetEnvVar("FIDOCONFIG", "fido/config");
  const RunSettings s = LoadSettings(env, RunOptions{});
  EXPECT_EQ("fido/config", s.mailer_ctl);
  EXPECT_NE(std::string::npos, env.console().find("Reading husky control file fido/config...\n"));
  EXPECT_EQ((std::map<fido::FidoAddress, std::string>{{{2, 5020, 2, 0}, "Uplink"}, {{2, 5020, 1, 7}, "Point"}}),
            s.link_names);
  EXPECT_EQ((std::set<fido::FidoAddress>{{2, 5020, 1, 7}}), s.paused_links);
  EXPECT_EQ((report::LinkAlertDays{{{2, 5020, 2, 0}, 30}}), s.link_alert_days);
  ASSERT_EQ(1u, s.styles.Dirs("Outbound").size());
  EXPECT_EQ("out", s.styles.Dirs("Outbound")[0].path);
}

// LinkAlertDays gives single links their own threshold, a node written with
// or without its point; a line that is not an address and a number of days
// ends the run.
TEST(SettingsTest, LinkAlertDays) {
  testing_support::ScopedTempDir dir;
  const auto load = [&](const std::string& lines, RunSettings* s) -> std::string {
    testing_support::WriteHostFile(dir.Path("tally.ctl"),
                                   "Mailer BSO\r\nAddress 2:5020/1.0\r\nOrigin o\r\nOutbound out\r\n" + lines);
    platform::TestEnv env(dir.path());
    try {
      *s = LoadSettings(env, RunOptions());
    } catch (const common::Fatal& fatal) {
      return fatal.message;
    }
    return "";
  };
  RunSettings s;
  ASSERT_EQ("", load("LinkAlertDays 2:5020/7 30\r\nLinkAlertDays 1:125/111.2 2\r\nLinkAlertDays 2:5020/7.0 31\r\n", &s));
  EXPECT_EQ((report::LinkAlertDays{{{1, 125, 111, 2}, 2}, {{2, 5020, 7, 0}, 31}}), s.link_alert_days);
  EXPECT_EQ(14, s.alert_days);
  for (const char* bad : {"LinkAlertDays 2:5020/7\r\n", "LinkAlertDays 2:5020/7 0\r\n", "LinkAlertDays 2:5020 5\r\n",
                          "LinkAlertDays 2:5020/7 5 6\r\n", "LinkAlertDays 30 2:5020/7\r\n"}) {
    EXPECT_EQ("Error in LinkAlertDays variable.", load(bad, &s)) << bad;
  }
}

// BusyStaleHours: 12 unless set, a number of hours 1 to 9999.
TEST(SettingsTest, BusyStaleHours) {
  testing_support::ScopedTempDir dir;
  const auto load = [&](const std::string& lines, RunSettings* s) -> std::string {
    testing_support::WriteHostFile(dir.Path("tally.ctl"),
                                   "Mailer BSO\r\nAddress 2:5020/1.0\r\nOrigin o\r\nOutbound out\r\n" + lines);
    platform::TestEnv env(dir.path());
    try {
      *s = LoadSettings(env, RunOptions());
    } catch (const common::Fatal& fatal) {
      return fatal.message;
    }
    return "";
  };
  RunSettings s;
  const struct {
    std::string lines;
    int hours;
  } good[] = {{"", 12}, {"BusyStaleHours 1\r\n", 1}, {"BusyStaleHours 48\r\n", 48}, {"busystalehours 9999\r\n", 9999}};
  for (const auto& c : good) {
    ASSERT_EQ("", load(c.lines, &s)) << c.lines;
    EXPECT_EQ(c.hours, s.busy_stale_hours) << c.lines;
  }
  for (const char* bad : {"BusyStaleHours 0\r\n", "BusyStaleHours 10000\r\n", "BusyStaleHours -3\r\n",
                          "BusyStaleHours 12h\r\n"}) {
    EXPECT_EQ("Error in BusyStaleHours variable.", load(bad, &s)) << bad;
  }
}

}  // namespace
}  // namespace driver
