// A node in a temporary directory for tests of whole runs: the test
// writes tally.ctl and the node's files there and runs tally with a
// TestEnv on that directory.
#ifndef TALLY_TESTS_SUPPORT_NODE_FIXTURE_H_
#define TALLY_TESTS_SUPPORT_NODE_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string_view>

#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

class NodeTest : public ::testing::Test {
 protected:
  // The node's directory, and a TestEnv on it at the TestEnv's own clock.
  NodeTest() : env_(std::make_unique<platform::TestEnv>(dir_.path())) {}

  // Writes the node's tally.ctl.
  void Ctl(std::string_view text) const { WriteHostFile(dir_.Path("tally.ctl"), text); }

  // Puts a new TestEnv on the node in place of env_ (a fresh console,
  // call counts and directory caches), its clock at `now` when given, and
  // returns it.
  platform::TestEnv& NewEnv(std::optional<platform::LocalTime> now = std::nullopt) {
    env_ = std::make_unique<platform::TestEnv>(dir_.path());
    if (now) env_->SetNow(*now);
    return *env_;
  }

  ScopedTempDir dir_;
  std::unique_ptr<platform::TestEnv> env_;
};

}  // namespace testing_support

#endif  // TALLY_TESTS_SUPPORT_NODE_FIXTURE_H_
