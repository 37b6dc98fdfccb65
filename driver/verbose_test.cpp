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
  EXPECT_EQ(
      "tally: attached file not found: OUT\\GONE.MO0 (named in OUT\\139C0002.FLO for 2:5020/2.0 (Uplink))\n"
      "tally: outbound not there yet, taken as empty: /spool/out\n"
      "tally: stale link 2:5020/2.0 (Uplink): oldest item of 2026-11-01, 45 days (LinkAlertDays 30), not collecting: message (hold)\n"
      "tally: stale link 2:5020/3.0: oldest item of 2026-11-02, 44 days (AlertDays 14), not delivered: message (normal)\n",
      env.errors());
}

}  // namespace
}  // namespace driver
