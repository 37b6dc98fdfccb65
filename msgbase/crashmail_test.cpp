// Round trips through a real tosser, crashmail (Debian's package): packets
// that tally writes are tossed into a JAM area and a *.msg area and read
// back; a JAM base that crashmail made takes tally's postings with
// crashmail's own messages left byte for byte as they were. The JAM bases
// are read with ReadJamBase, not through crashmail: crashmail 1.7 reads
// JAM's multi-byte fields through a signed char, so that any such field
// holding a byte of 80 hex or more (a text length of 719, the kludge
// subfield id 2000) comes out wrong when it reads a base. It writes them
// right, and tossing into a base reads nothing of the messages already
// there. Its CRCs of names and MSGIDs (index and header) are not the
// CRC-32 that JAM programs compute (this build's CRC table goes wrong on
// a 64-bit host), so they are not checked here; tally's own are. Skipped when crashmail is not installed. POSIX hosts only.
#ifndef _WIN32
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "fido/stored_msg.h"
#include "msgbase/jam_reader.h"
#include "msgbase/jam_test_base.h"
#include "msgbase/jam_writer.h"
#include "msgbase/packet_writer.h"
#include "msgbase/posting_split.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace msgbase {
namespace {

using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

bool HaveCrashmail() { return std::system("command -v crashmail >/dev/null 2>&1") == 0; }

// The lines of `body`, each ended by CR, as JAM keeps a text.
std::string CrText(const MessageBody& body) {
  std::string out;
  for (const std::string& line : body.lines) out += line + "\r";
  return out;
}

class CrashmailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveCrashmail()) GTEST_SKIP() << "crashmail is not installed (Debian's package crashmail)";
    for (const char* d : {"in", "out", "tmp", "pkt", "netmail", "bad", "jam", "msgarea"}) {
      testing_support::MakeHostDir(dir_.Path(d));
    }
    Configure("2:5020/1234.0");
    env_.SetNow({2026, 12, 17, 4, 9, 30, 15, 50});
    header_.FromName = "OutBound Tallykeeper";
    header_.ToName = "All";
    header_.Subject = "OutBound tally #1";
    header_.OrigAddr = {2, 5020, 1234, 0};
    header_.DestAddr = {2, 5020, 1234, 0};
    header_.Attribute = fido::kAttrLocal;
    // A line with bytes of 80 hex and more (CP437 letters).
    body_.lines = {"Summary of the outbound", "2:5020/1  12K  \x8e\x99\x9a", "", "--- tally",
                   " * Origin: Test node (2:5020/1234)"};
    msg_id_.InitMsgId("2:5020/1234", env_.Now());
  }

  // Writes crashmail's configuration for a node of address `aka`.
  void Configure(const std::string& aka) {
    const std::string d = dir_.path();
    WriteHostFile(dir_.Path("crashmail.prefs"),
                  "SYSOP \"Test Sysop\"\n"
                  "LOGFILE \"" + d + "/crashmail.log\"\n"
                  "LOGLEVEL 6\n"
                  "DUPEFILE \"" + d + "/dupes\" 200\n"
                  "DUPEMODE IGNORE\n"
                  "INBOUND \"" + d + "/in\"\n"
                  "OUTBOUND \"" + d + "/out\"\n"
                  "TEMPDIR \"" + d + "/tmp\"\n"
                  "CREATEPKTDIR \"" + d + "/tmp\"\n"
                  "PACKETDIR \"" + d + "/pkt\"\n"
                  "STATSFILE \"" + d + "/stats\"\n"
                  "DEFAULTZONE 2\n"
                  "AKA " + aka + "\n"
                  "DOMAIN \"FidoNet\"\n"
                  "NETMAIL \"NETMAIL\" " + aka + " MSG \"" + d + "/netmail\"\n"
                  "AREA \"BAD\" " + aka + " MSG \"" + d + "/bad\"\n"
                  "AREA \"LOCAL.STAT\" " + aka + " JAM \"" + d + "/jam/stat\"\n"
                  "AREA \"MSG.STAT\" " + aka + " MSG \"" + d + "/msgarea\"\n");
  }

  // Tosses every packet in "in" as a tosser's local inbound is tossed:
  // packets that the node itself made, without the checks of packets from
  // links. Its report goes to the test's log on failure.
  void Toss() {
    const std::string cmd = "crashmail SETTINGS '" + dir_.Path("crashmail.prefs") + "' TOSSDIR '" + dir_.Path("in") +
                            "' NOSECURITY >'" + dir_.Path("toss.out") + "' 2>&1";
    ASSERT_EQ(0, std::system(cmd.c_str())) << ReadHostFile(dir_.Path("toss.out"));
    EXPECT_EQ("", testing_support::DescribeHostDir(dir_.Path("bad"))) << ReadHostFile(dir_.Path("crashmail.log"));
  }

  // A packet that crashmail's own writer makes, for messages of its own.
  void CrashwritePacket(const std::string& subject, const std::string& text) {
    WriteHostFile(dir_.Path("text.txt"), text);
    const std::string cmd = "crashwrite DIR '" + dir_.Path("in") +
                            "' FROMNAME 'Some Body' FROMADDR 2:5020/1234 SUBJECT '" + subject +
                            "' AREA LOCAL.STAT ORIGIN 'Elsewhere' TEXT '" + dir_.Path("text.txt") + "' >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(cmd.c_str()));
  }

  void WriteTallyPacket(std::span<const PacketMessage> messages, const std::string& area) {
    PacketOptions options;
    options.area = area;
    ASSERT_TRUE(WritePacket(env_, "in", messages, msg_id_, options).ok());
  }

  // The JAM area as read without checking crashmail's name CRCs.
  static JamContents ReadArea(const jam_test::JamFiles& f) { return ReadJamBase(f.jhr, f.jdt, f.jdx, false); }
  JamContents JamArea() const { return ReadArea(jam_test::ReadJamFiles(dir_.Path("jam"), "stat")); }

  std::string NextMsgId() const {
    MsgId id = msg_id_;
    return id.NextMsgIdLine().substr(8);
  }

  testing_support::ScopedTempDir dir_;
  platform::TestEnv env_{dir_.path()};
  fido::MsgHeader header_;
  MessageBody body_;
  MsgId msg_id_;
};

TEST_F(CrashmailTest, TallysPacketTossesIntoAJamAreaWithItsTextAndKludges) {
  const std::string msgid = NextMsgId();
  const PacketMessage m{header_, body_};
  WriteTallyPacket(std::span(&m, 1), "LOCAL.STAT");
  Toss();
  const JamContents base = JamArea();
  ASSERT_EQ("", base.error);
  ASSERT_EQ(1u, base.messages.size());
  const JamMessageHeader& h = base.messages[0].header;
  EXPECT_EQ(CrText(body_), base.messages[0].text);
  EXPECT_EQ(msgid, FindJamSubfield(h, kJamMsgId));
  EXPECT_EQ("OutBound tally #1", FindJamSubfield(h, kJamSubject));
  EXPECT_EQ("OutBound Tallykeeper", FindJamSubfield(h, kJamSenderName));
  EXPECT_EQ("All", FindJamSubfield(h, kJamReceiverName));
  const std::vector<std::string> kludges = FindJamSubfields(h, kJamFtsKludge);
  EXPECT_NE(kludges.end(), std::find(kludges.begin(), kludges.end(), "CHRS: CP437 2")) << ::testing::PrintToString(kludges);
}

TEST_F(CrashmailTest, TallysPacketTossesIntoAMsgAreaWithItsTextAndKludges) {
  const std::string msgid = NextMsgId();
  const PacketMessage m{header_, body_};
  WriteTallyPacket(std::span(&m, 1), "MSG.STAT");
  Toss();
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_.Path("msgarea"))) names.push_back(e.path().filename());
  ASSERT_EQ(1u, names.size()) << ::testing::PrintToString(names);
  const std::string file = ReadHostFile(dir_.Path("msgarea/" + names[0]));
  fido::StoredMsgHeader stored;
  ASSERT_TRUE(fido::DecodeStoredHeader(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), &stored));
  EXPECT_EQ("OutBound tally #1", stored.Subject);
  EXPECT_EQ("OutBound Tallykeeper", stored.FromUserName);
  const std::string text = file.substr(fido::kStoredHeaderSize);
  EXPECT_NE(std::string::npos, text.find("\x01MSGID: " + msgid + "\r")) << text;
  EXPECT_NE(std::string::npos, text.find("\x01" "CHRS: CP437 2\r")) << text;
  EXPECT_NE(std::string::npos, text.find(CrText(body_))) << text;
}

TEST_F(CrashmailTest, APacketFromAPointTossesAsThePointsOwn) {
  // A point's packet names net FFFF hex and its real net in AuxNet.
  Configure("2:5020/1234.5");
  header_.OrigAddr = header_.DestAddr = {2, 5020, 1234, 5};
  msg_id_.InitMsgId("2:5020/1234.5", env_.Now());
  const std::string msgid = NextMsgId();
  const PacketMessage m{header_, body_};
  WriteTallyPacket(std::span(&m, 1), "LOCAL.STAT");
  Toss();
  const JamContents base = JamArea();
  ASSERT_EQ("", base.error);
  ASSERT_EQ(1u, base.messages.size()) << ReadHostFile(dir_.Path("crashmail.log"));
  EXPECT_EQ(msgid, FindJamSubfield(base.messages[0].header, kJamMsgId));
  EXPECT_EQ(CrText(body_), base.messages[0].text);
  EXPECT_NE(std::string::npos, ReadHostFile(dir_.Path("crashmail.log")).find("from 2:5020/1234.5"))
      << ReadHostFile(dir_.Path("crashmail.log"));
}

TEST_F(CrashmailTest, TallyAppendsToABaseThatCrashmailMadeAndLeavesItsMessagesAsTheyWere) {
  CrashwritePacket("first", "One line\nAnother \x8e line\n");
  CrashwritePacket("second", std::string(300, 'x') + "\n" + std::string(419, 'y') + "\n");
  Toss();
  const jam_test::JamFiles made = jam_test::ReadJamFiles(dir_.Path("jam"), "stat");
  const JamContents before = ReadArea(made);
  ASSERT_EQ("", before.error);
  ASSERT_EQ(2u, before.messages.size());

  MsgId id = msg_id_;
  const platform::Status s = PostToJamBase(env_, "jam\\stat", header_, body_, id);
  ASSERT_TRUE(s.ok()) << s.message;
  const jam_test::JamFiles after = jam_test::ReadJamFiles(dir_.Path("jam"), "stat");
  // crashmail's bytes stay: the headers past the counters, the texts, the
  // index records and the last-read file.
  EXPECT_EQ(made.jhr.substr(0, 8), after.jhr.substr(0, 8));
  EXPECT_EQ(made.jhr.substr(16), after.jhr.substr(16, made.jhr.size() - 16));
  EXPECT_EQ(made.jdt, after.jdt.substr(0, made.jdt.size()));
  EXPECT_EQ(made.jdx, after.jdx.substr(0, made.jdx.size()));
  EXPECT_EQ(made.jlr, after.jlr);
  const JamContents base = ReadArea(after);
  ASSERT_EQ("", base.error);
  ASSERT_EQ(3u, base.messages.size());
  EXPECT_EQ(before.base.ModCounter + 1, base.base.ModCounter);
  EXPECT_EQ(3u, base.base.ActiveMsgs);
  EXPECT_EQ(3u, base.messages[2].header.MsgNum);
  EXPECT_EQ(CrText(body_), base.messages[2].text);

  // crashmail tosses on into the base after tally's message.
  CrashwritePacket("third", "After tally\n");
  Toss();
  const jam_test::JamFiles later_files = jam_test::ReadJamFiles(dir_.Path("jam"), "stat");
  const JamContents later = ReadArea(later_files);
  ASSERT_EQ("", later.error);
  ASSERT_EQ(4u, later.messages.size());
  // tally's message stays as it was written. (crashmail rewrites the base
  // header with the fields that it misread, DateCreated among them.)
  EXPECT_EQ(after.jhr.substr(made.jhr.size()), later_files.jhr.substr(made.jhr.size(), after.jhr.size() - made.jhr.size()));
  EXPECT_EQ(after.jdt, later_files.jdt.substr(0, after.jdt.size()));
  EXPECT_EQ(after.jdx, later_files.jdx.substr(0, after.jdx.size()));
  EXPECT_EQ(CrText(body_), later.messages[2].text);
  EXPECT_EQ("third", FindJamSubfield(later.messages[3].header, kJamSubject));
}

TEST_F(CrashmailTest, AThousandLinkSummarySplitIntoPartsTossesAndReadsBackWhole) {
  MessageBody body;
  body.lines = {"Summary of the outbound", "Link              Netmail  Files", "-------------------------"};
  for (int i = 0; i < 1000; ++i) {
    body.lines.push_back("2:5020/" + std::to_string(i + 1) + std::string(40, ' ') + "12345K  67 files");
  }
  body.lines.push_back("--- tally");
  body.lines.push_back(" * Origin: Test node (2:5020/1234)");
  const std::vector<PostingPart> parts = SplitPosting(header_, body, 3, 2);
  ASSERT_GT(parts.size(), 1u);
  std::vector<PacketMessage> messages;
  for (const PostingPart& p : parts) messages.push_back({p.header, p.body});
  WriteTallyPacket(messages, "LOCAL.STAT");
  Toss();
  const JamContents base = JamArea();
  ASSERT_EQ("", base.error);
  ASSERT_EQ(parts.size(), base.messages.size());
  for (std::size_t k = 0; k < parts.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(CrText(parts[k].body), base.messages[k].text);
    EXPECT_EQ(parts[k].header.Subject, FindJamSubfield(base.messages[k].header, kJamSubject));
  }
}

}  // namespace
}  // namespace msgbase

#endif  // _WIN32
