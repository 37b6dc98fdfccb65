#include "driver/verbose.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace driver {
namespace {

using testing_support::ScopedTempDir;

// A host that answers for drives as told and gives every path back as its
// own host path, as a host with drive letters does.
class DriveHost : public platform::TestEnv {
 public:
  DriveHost(std::string base_dir, bool drives_reachable)
      : TestEnv(std::move(base_dir)), drives_reachable_(drives_reachable) {}
  bool DriveReachable(char) override { return drives_reachable_; }
  std::string HostPathText(std::string_view path) override { return "host:" + std::string(path); }

 private:
  bool drives_reachable_;
};

// A path on a drive names its host place only where the drive leads
// somewhere; elsewhere it says the drive is not mapped, without resolving
// the path (which would write the drive's console notice).
TEST(VerboseTest, PlaceNamesTheDriveOnlyWhereItLeadsNowhere) {
  ScopedTempDir dir;
  const struct {
    bool reachable;
    const char* path;
    std::string errors;
  } cases[] = {
      {true, "C:\\MAIL\\", "tally: NetMail directory C:\\MAIL\\ -> host:C:\\MAIL\\\n"},
      {true, "c:\\mail\\", "tally: NetMail directory c:\\mail\\ -> host:c:\\mail\\\n"},
      {false, "C:\\MAIL\\", "tally: NetMail directory C:\\MAIL\\: drive C: is not mapped\n"},
      {false, "c:\\mail\\", "tally: NetMail directory c:\\mail\\: drive C: is not mapped\n"},
      {false, "MAIL\\", "tally: NetMail directory MAIL\\ -> host:MAIL\\\n"},
  };
  for (const auto& c : cases) {
    DriveHost env(dir.path(), c.reachable);
    Verbose verbose(env, true);
    verbose.Place("NetMail directory", c.path);
    EXPECT_EQ(c.errors, env.errors()) << c.path << " reachable " << c.reachable;
    EXPECT_EQ("", env.console()) << c.path;
  }
}

// A link's name stands beside its address; an outbound not there yet is
// said; the alert days named are the stale link's own.
TEST(VerboseTest, HealthNamesLinksAndMissingOutbounds) {
  ScopedTempDir dir;
  platform::TestEnv env(dir.path());
  Verbose verbose(env, true);
  results::Health health;
  health.missing_attachments.push_back({"OUT\\GONE.MO0", "", "OUT\\139C0002.FLO", {2, 5020, 2, 0}});
  health.missing_outbounds = {"/spool/out"};
  const std::vector<report::StaleLink> stale = {
      {"2:5020/2.0", results::PackDate(2026, 11, 1), 45, true, 30, results::ItemKind::kMessage,
       results::Flavour::kHold, {2, 5020, 2, 0}},
      {"2:5020/3.0", results::PackDate(2026, 11, 2), 44, false, 0, results::ItemKind::kMessage,
       results::Flavour::kNormal, {2, 5020, 3, 0}}};
  verbose.Health(health, stale, 14, false, {{{2, 5020, 2, 0}, "Uplink"}});
  // The word of the list stays as written; where it was named is a host
  // path.
  const std::string named_in = platform::ThisHostFamily() == platform::HostFamily::kWindows ? "OUT\\139C0002.FLO"
                                                                                             : "OUT/139C0002.FLO";
  EXPECT_EQ(
      "tally: attached file not found: OUT\\GONE.MO0 (named in " + named_in + " for 2:5020/2.0 (Uplink))\n"
      "tally: outbound not there yet, taken as empty: /spool/out\n"
      "tally: stale link 2:5020/2.0 (Uplink): oldest item of 2026-11-01, 45 days (LinkAlertDays 30), not collecting: message (hold)\n"
      "tally: stale link 2:5020/3.0: oldest item of 2026-11-02, 44 days (AlertDays 14), not delivered: message (normal)\n",
      env.errors());
}

// A path joined from a host directory and a name reads as one host path;
// a path on a drive stays as written.
TEST(VerboseTest, HostStyle) {
  const bool windows = platform::ThisHostFamily() == platform::HostFamily::kWindows;
  const struct {
    const char* path;
    const char* posix;  // on Windows every path stays as written
  } cases[] = {
      {"outbound\\139c0064.flo", "outbound/139c0064.flo"},
      {"/var/spool/ftn/outb\\139c0064.flo", "/var/spool/ftn/outb/139c0064.flo"},
      {"C:\\FIDO\\BSO\\139C0064.FLO", "C:\\FIDO\\BSO\\139C0064.FLO"},
      {"c:/fido/bso\\x.flo", "c:/fido/bso\\x.flo"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(windows ? c.path : c.posix, HostStyle(c.path)) << c.path;
  results::Health health;
  health.missing_attachments.push_back({"OUT\\GONE.MO0", "/n/out/GONE.MO0", "OUT\\1.FLO", {}});
  health.unreadable_messages.push_back({"mail\\2.msg", "short"});
  health.orphan_bundles.push_back({"out\\00010002.mo0", 1, {}});
  health.missing_outbounds = {"spool\\out.002"};
  health.passed_over_poll = 3;
  health.passed_over_sent = 4;
  const results::Health shown = HostStyle(health);
  EXPECT_EQ(3, shown.passed_over_poll);
  EXPECT_EQ(4, shown.passed_over_sent);
  EXPECT_EQ("OUT\\GONE.MO0", shown.missing_attachments[0].word);
  EXPECT_EQ(HostStyle("OUT\\1.FLO"), shown.missing_attachments[0].named_in);
  EXPECT_EQ(HostStyle("mail\\2.msg"), shown.unreadable_messages[0].file);
  EXPECT_EQ(HostStyle("out\\00010002.mo0"), shown.orphan_bundles[0].path);
  EXPECT_EQ(HostStyle("spool\\out.002"), shown.missing_outbounds[0]);
  if (!windows) {
    EXPECT_EQ("out/00010002.mo0", shown.orphan_bundles[0].path);
  }
}

// The mailer's flags per link, then the lint findings with their codes;
// nothing without -v.
TEST(VerboseTest, QueueStateNamesFlagsAndFindings) {
  ScopedTempDir dir;
  results::MailerState state;
  state.busy_stale_hours = 12;
  results::LinkMailerState one;
  one.link = {2, 5020, 1, 0};
  one.busy.push_back({"bsy", "out\\139c0001.bsy", {}, 16 * 3600 + 59, true});
  one.busy.push_back({"csy", "out\\139c0001.csy", {}, 3599, false});
  one.hold_until = 1;
  one.hold_until_local = {2026, 12, 16, 3, 10, 0, 0, 0};
  one.hold_expired = true;
  results::LinkMailerState three;
  three.link = {2, 5020, 3, 0};
  three.hold_until = 2;
  three.hold_until_local = {2026, 12, 20, 0, 9, 30, 0, 0};
  three.tries = results::TryRecord{0, 2, "connection refused"};
  results::LinkMailerState four;
  four.link = {2, 5020, 4, 0};
  four.tries = results::TryRecord{5, 0, ""};
  state.links = {one, three, four};
  const std::vector<results::LintFinding> lint = {
      {results::LintCode::kOldTemporary, "out\\x.tmp", std::nullopt},
      {results::LintCode::kOldEmptyPoll, "out\\139c0001.clo", fido::FidoAddress{2, 5020, 1, 0}},
  };
  platform::TestEnv env(dir.path());
  Verbose(env, true).QueueState(state, lint, {{{2, 5020, 1, 0}, "Uplink"}});
  EXPECT_EQ(
      "tally: mailer busy flag 2:5020/1.0 (Uplink): out\\139c0001.bsy, 16 hours old, stale (BusyStaleHours 12)\n"
      "tally: mailer busy flag 2:5020/1.0 (Uplink): out\\139c0001.csy, 0 hours old\n"
      "tally: mailer hold 2:5020/1.0 (Uplink): until 2026-12-16T10:00:00, passed but still held\n"
      "tally: mailer hold 2:5020/3.0: until 2026-12-20T09:30:00\n"
      "tally: mailer tries 2:5020/3.0: 0 good, 2 failed, last: connection refused\n"
      "tally: mailer tries 2:5020/4.0: 5 good, 0 failed\n"
      "tally: outbound lint old-temporary: out\\x.tmp\n"
      "tally: outbound lint old-empty-poll: out\\139c0001.clo (2:5020/1.0 (Uplink))\n",
      env.errors());
  platform::TestEnv quiet(dir.path());
  Verbose(quiet, false).QueueState(state, lint);
  EXPECT_EQ("", quiet.errors());
}

}  // namespace
}  // namespace driver
