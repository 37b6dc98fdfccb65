// The outputs that post where tossers read: a JAM base and a packet for
// the tosser, through whole runs on a BinkleyTerm-style node, read back
// with the message base readers.
#include "driver/outputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "driver/run.h"
#include "msgbase/jam_reader.h"
#include "msgbase/packet_reader.h"
#include "platform/test_env.h"
#include "tests/support/node_fixture.h"
#include "tests/support/temp_dir.h"

namespace driver {
namespace {

using testing_support::MakeHostDir;
using testing_support::ReadHostFile;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

constexpr char kNode[] = "Mailer BSO\r\nAddress 2:5020/1.0\r\nOrigin Test_node\r\nOutbound outb\r\n";

class OutputsTest : public testing_support::NodeTest {
 protected:
  void SetUp() override {
    MakeHostDir(dir_.Path("outb"));
    MakeHostDir(dir_.Path("in"));
    WriteHostFile(dir_.Path("outb/139c0002.out"), std::string(1200, 'p'));  // 2:5020/2, NetMail
  }
  int Run(const std::string& keys) {
    Ctl(std::string(kNode) + keys);
    return RunTally(NewEnv(platform::LocalTime{2026, 12, 17, 4, 9, 30, 15, 50}));
  }
  // The packets in "in", each parsed.
  std::vector<msgbase::ReadPacket> Packets() {
    std::vector<msgbase::ReadPacket> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path("in"))) {
      EXPECT_EQ(".pkt", e.path().extension().string()) << e.path();
      out.push_back(msgbase::ParsePacket(ReadHostFile(e.path().string())));
    }
    return out;
  }

};

TEST_F(OutputsTest, JamBaseTakesBothReportsWithTheirKludges) {
  const struct {
    const char* keys;
    const char* chrs;
  } cases[] = {
      {"JAMReportSummary stat\r\nJAMReportTen stat\r\n", "CHRS: CP437 2"},
      {"JAMReportSummary stat\r\nJAMReportTen stat\r\nCodePage 866\r\n", "CHRS: CP866 2"},
  };
  for (const auto& c : cases) {
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) std::filesystem::remove(dir_.Path(std::string("stat") + ext));
    ASSERT_EQ(0, Run(c.keys)) << env_->console();
    EXPECT_NE(std::string::npos, env_->console().find("Reporting to JAM base...\n")) << env_->console();
    const msgbase::JamContents jam = msgbase::ReadJamBase(
        ReadHostFile(dir_.Path("stat.jhr")), ReadHostFile(dir_.Path("stat.jdt")), ReadHostFile(dir_.Path("stat.jdx")));
    ASSERT_EQ("", jam.error);
    ASSERT_EQ(2u, jam.messages.size());
    EXPECT_EQ("OutBound tally #1", msgbase::FindJamSubfield(jam.messages[0].header, msgbase::kJamSubject));
    EXPECT_EQ("OutBound tally #2", msgbase::FindJamSubfield(jam.messages[1].header, msgbase::kJamSubject));
    for (const auto& m : jam.messages) {
      const std::vector<std::string> kludges = msgbase::FindJamSubfields(m.header, msgbase::kJamFtsKludge);
      EXPECT_NE(kludges.end(), std::find(kludges.begin(), kludges.end(), c.chrs)) << c.keys;
      EXPECT_TRUE(msgbase::FindJamSubfield(m.header, msgbase::kJamMsgId).starts_with("2:5020/1.0 "));
    }
    EXPECT_NE(std::string::npos, jam.messages[0].text.find("2:5020/2.0")) << jam.messages[0].text;
    EXPECT_NE(std::string::npos, jam.messages[0].text.find("\r * Origin: Test node")) << jam.messages[0].text;
  }
}

TEST_F(OutputsTest, PacketsForTheTosser) {
  const struct {
    const char* keys;
    const char* area;            // the first line of each message's text; "" for NetMail
    fido::FidoAddress dest;      // of the messages
    const char* password;
  } cases[] = {
      {"PktReportSummary in LOCAL.STAT\r\nPktReportTen in LOCAL.STAT\r\n", "AREA:LOCAL.STAT\r", {2, 5020, 1, 0}, ""},
      {"PktReportSummary in 2:5020/9\r\nPktPassword secret\r\n", "", {2, 5020, 9, 0}, "secret"},
  };
  for (const auto& c : cases) {
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path("in"))) std::filesystem::remove(e.path());
    ASSERT_EQ(0, Run(c.keys)) << env_->console() << env_->errors();
    const std::vector<msgbase::ReadPacket> packets = Packets();
    ASSERT_FALSE(packets.empty());
    for (const msgbase::ReadPacket& p : packets) {
      ASSERT_EQ("", p.error);
      EXPECT_TRUE(p.type2plus);
      // From the node to itself, for the node's own tosser.
      EXPECT_EQ((fido::FidoAddress{2, 5020, 1, 0}), p.orig);
      EXPECT_EQ((fido::FidoAddress{2, 5020, 1, 0}), p.dest);
      EXPECT_EQ(c.password, p.password);
      ASSERT_EQ(1u, p.messages.size());
      const msgbase::ReadPacketMessage& m = p.messages[0];
      EXPECT_EQ(c.dest.Node, m.dest.Node) << c.keys;
      if (*c.area != '\0') {
        EXPECT_TRUE(m.text.starts_with(c.area)) << m.text;
      } else {
        EXPECT_NE(std::string::npos, m.text.find("\x01INTL 2:5020/9 2:5020/1\r")) << m.text;
      }
      EXPECT_NE(std::string::npos, m.text.find("\x01" "CHRS: CP437 2\r")) << m.text;
    }
  }
}

// Every output that takes one report alone gets that report with its
// lines, whichever report it is: a report is built when some output reads
// it, and only then.
TEST_F(OutputsTest, AnOutputOfOneReportGetsItWhole) {
  MakeHostDir(dir_.Path("msg"));
  const struct {
    const char* keys;
    const char* written;  // a file, or a directory whose files are read
  } cases[] = {
      {"ReportSummary s.txt\r\n", "s.txt"},
      {"ReportTen t.txt\r\n", "t.txt"},
      {"MSGReportSummary msg\r\n", "msg"},
      {"MSGReportTen msg\r\n", "msg"},
      {"SQReportSummary sq\r\n", "sq.sqd"},
      {"SQReportTen sq\r\n", "sq.sqd"},
      {"JAMReportTen stat\r\n", "stat.jdt"},
      {"PktReportTen in LOCAL.STAT\r\n", "in"},
  };
  namespace fs = std::filesystem;
  for (const auto& c : cases) {
    for (const char* dir : {"msg", "in"}) {
      for (const auto& e : fs::directory_iterator(dir_.Path(dir))) fs::remove(e.path());
    }
    for (const char* file : {"s.txt", "t.txt", "sq.sqd", "sq.sqi", "stat.jhr", "stat.jdt", "stat.jdx", "stat.jlr"}) {
      fs::remove(dir_.Path(file));
    }
    ASSERT_EQ(0, Run(c.keys)) << c.keys << env_->console() << env_->errors();
    std::string written;
    const std::string path = dir_.Path(c.written);
    if (fs::is_directory(path)) {
      for (const auto& e : fs::directory_iterator(path)) written += ReadHostFile(e.path().string());
    } else {
      written = ReadHostFile(path);
    }
    EXPECT_NE(std::string::npos, written.find("2:5020/2")) << c.keys << written;
  }
}

TEST_F(OutputsTest, WrongKeysEndTheRunWithTheirMessage) {
  const struct {
    const char* keys;
    const char* message;
  } cases[] = {
      {"PktReportSummary in\r\n", "Error in PktReportSummary variable."},
      {"PktReportTen in 2:5020\r\n", "Error in PktReportTen variable."},
      {"PktReportSummary in A B\r\n", "Error in PktReportSummary variable."},
      {"PktPassword ninechars\r\n", "Error in PktPassword variable."},
      {"Chrs maybe\r\n", "Error in Chrs variable."},
      {"HistoryDays -1\r\n", "Error in HistoryDays variable."},
      {"GrowingRuns 0\r\n", "Error in GrowingRuns variable."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(1, Run(c.keys)) << c.keys;
    EXPECT_TRUE(env_->console().ends_with(std::string("\n") + c.message + "\a\n")) << c.keys << env_->console();
  }
}

}  // namespace
}  // namespace driver
