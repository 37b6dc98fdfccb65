// Test side: JAM bases on the host, read back through ReadJamBase, and a
// fixture that posts a small report into the base "REPORTS" of a
// temporary directory (host files reports.jhr, .jdt, .jdx, .jlr).
#ifndef TALLY_MSGBASE_JAM_TEST_BASE_H_
#define TALLY_MSGBASE_JAM_TEST_BASE_H_

#include <string>

#include <gtest/gtest.h>

#include "fido/stored_msg.h"
#include "msgbase/jam_reader.h"
#include "msgbase/jam_writer.h"
#include "msgbase/message_body.h"
#include "msgbase/posting_header.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace msgbase::jam_test {

struct JamFiles {
  std::string jhr, jdt, jdx, jlr;
  bool operator==(const JamFiles&) const = default;
};

// The four files of base `name` (lower-case extensions) in host `dir`.
JamFiles ReadJamFiles(const std::string& dir, const std::string& name = "REPORTS");
void WriteJamFiles(const std::string& dir, const JamFiles& files, const std::string& name = "REPORTS");
// Little-endian fields in a byte string; SetU32 grows it when needed.
void SetU32(std::string& bytes, std::size_t at, std::uint32_t v);
std::uint32_t U32At(const std::string& bytes, std::size_t at);
// The check that refused a posting: the name in "damaged base [name]", or
// "" when the status names none.
std::string RefusedBy(const platform::Status& s);

inline JamContents Read(const JamFiles& f) { return ReadJamBase(f.jhr, f.jdt, f.jdx); }

class JamPostingTest : public ::testing::Test {
 protected:
  JamPostingTest();

  // Posts the fixture's report into "REPORTS" through `env`, every time
  // with the same MSGID serial.
  platform::Status PostWith(platform::Env& env, const JamPostOptions& options = {});
  testing::AssertionResult Post(const JamPostOptions& options = {});
  JamFiles Files() const { return ReadJamFiles(dir_.path()); }

  testing_support::ScopedTempDir dir_;
  platform::TestEnv env_;
  fido::MsgHeader header_;
  MessageBody body_;
  MsgId msg_id_;
};

}  // namespace msgbase::jam_test

#endif  // TALLY_MSGBASE_JAM_TEST_BASE_H_
