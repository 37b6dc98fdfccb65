#include "outbound/netmail_scan.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cctype>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "common/fatal_error.h"
#include "platform/test_env.h"
#include "tests/support/msg_fixture.h"
#include "tests/support/style_fixture.h"
#include "tests/support/temp_dir.h"
#include "outbound/health_recorder.h"
#include "tests/support/no_health.h"

namespace outbound {
namespace {

using testing_support::no_health;

using fido::FidoAddress;
using testing_support::MakeHostDir;
using testing_support::MsgSpec;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;
using testing_support::WriteMsg;

constexpr std::uint16_t kFileAttached = fido::kAttrFileAttached;
constexpr char kNetMail[] = "C:\\FIDO\\NETMAIL\\";

// A NetMail directory and an outbound on drive C of a temporary host.
class NetMailScanTest : public ::testing::Test {
 protected:
  NetMailScanTest() : env_(dir_.path()) {
    env_.MapDrive('C', dir_.Path("c"));
    MakeHostDir(Host("fido/netmail"));
    table_.SetToday(results::PackDate(1997, 10, 5));
  }

  std::string Host(const std::string& relative) const { return dir_.Path("c/" + relative); }
  void Msg(const std::string& name, const MsgSpec& spec) { WriteMsg(Host("fido/netmail/" + name), spec); }
  void File(const std::string& relative, std::size_t size) { WriteHostFile(Host(relative), std::string(size, 'f')); }

  static MsgSpec To(std::uint16_t node, std::uint16_t attribute = 0, const std::string& subject = "Hello") {
    MsgSpec spec;
    spec.dest_net = 5020;
    spec.dest_node = node;
    spec.attribute = attribute;
    spec.subject = subject;
    spec.kludges = {"INTL 2:5020/" + std::to_string(node) + " 2:5020/1"};
    spec.text = "Hello\r";
    return spec;
  }

  void Scan() { ScanNetMail(env_, kNetMail, table_, no_health); }

  // The fatal message that the scan ends with, or "" when it returns.
  std::string ScanError() {
    try {
      Scan();
    } catch (const common::Fatal& fatal) {
      return fatal.message;
    }
    return "";
  }

  // The link of `address`, which the scan must have made.
  const results::LinkTotals& Link(const FidoAddress& address) {
    for (const results::LinkTotals& link : table_.Links()) {
      if (link.Address == address) return link;
    }
    ADD_FAILURE() << "no link " << fido::AddressText(address);
    return table_.FindOrAddLink(address);
  }

  ScopedTempDir dir_;
  platform::TestEnv env_;
  results::LinkTable table_;
};

TEST_F(NetMailScanTest, PlainMessageAddsItsOwnSize) {
  MsgSpec spec = To(1);
  spec.pad_to = 1234;
  Msg("1.msg", spec);
  Scan();
  ASSERT_EQ(1u, table_.Count());
  const results::LinkTotals& link = Link({2, 5020, 1, 0});
  EXPECT_EQ(1234, link.NetMail);
  EXPECT_EQ(0, link.ArcMail);
  EXPECT_EQ(0, link.Files);
}

TEST_F(NetMailScanTest, AttachedFilesSplitIntoArcMailAndFiles) {
  File("out/0000fffe.mo1", 3000);
  File("files/news.zip", 700);
  MsgSpec spec = To(1, kFileAttached, "C:\\OUT\\0000FFFE.MO1 C:\\FILES\\NEWS.ZIP");
  spec.pad_to = 500;
  Msg("1.msg", spec);
  Scan();
  const results::LinkTotals& link = Link({2, 5020, 1, 0});
  EXPECT_EQ(0, link.NetMail);  // the message's own bytes are not counted
  EXPECT_EQ(3000, link.ArcMail);
  EXPECT_EQ(700, link.Files);
}

// A message is an item dated by its file, in the flavour of its Hold and
// Crash bits (Hold wins); each attached file found is one more, dated by
// its own last write.
TEST_F(NetMailScanTest, MessagesAndAttachedFilesAreDatedItems) {
  const auto dated = [&](const std::string& relative, int year, int month, int day) {
    testing_support::SetHostMtime(Host(relative), year, month, day);
  };
  File("files/a.zip", 700);
  dated("files/a.zip", 1997, 8, 15);
  const struct {
    const char* name;
    std::uint16_t node, attribute;
    const char* subject;
    int month, day;
  } messages[] = {
      {"1.msg", 1, fido::kAttrHold, "Hello", 9, 1},
      {"2.msg", 1, fido::kAttrCrash | kFileAttached, "C:\\FILES\\A.ZIP C:\\FILES\\GONE.ZIP", 9, 10},
      {"3.msg", 2, 0, "Hello", 10, 1},
      {"4.msg", 2, fido::kAttrCrash | fido::kAttrHold, "Hello", 9, 30},
  };
  for (const auto& m : messages) {
    MsgSpec spec = To(m.node, m.attribute, m.subject);
    spec.pad_to = 200u + 100u * m.node;  // more than the header
    Msg(m.name, spec);
    dated(std::string("fido/netmail/") + m.name, 1997, m.month, m.day);
  }
  Scan();
  EXPECT_EQ(
      "2:5020/1.0 oldest 1997-08-15 attached file crash | hold 1 300 1997-09-01 | crash 2 700 1997-08-15\n"
      "2:5020/2.0 oldest 1997-09-30 message hold | hold 1 400 1997-09-30 | normal 1 400 1997-10-01\n",
      AgeRowsOf(table_));
}

TEST_F(NetMailScanTest, OnlyOutboundMessagesCount) {
  const struct {
    const char* subject;
    std::uint16_t attribute;
    bool counted;
  } cases[] = {
      {"Poll", 0, false},
      {"Poll", 0x0100, false},
      {"poll", 0, true},
      {"POLL", 0, true},
      {"Poll ", 0, true},
      {"Hello", fido::kAttrSent, false},
      {"Hello", fido::kAttrSent | 0x0100 | 0x0080, false},
      {"Hello", 0x0100 | 0x0080 | 0x0001, true},  // Local, KillSent, Private
  };
  for (const auto& c : cases) {
    results::LinkTable table;
    table.SetToday(results::PackDate(1997, 10, 5));
    MsgSpec spec = To(1, c.attribute, c.subject);
    spec.pad_to = 300;
    Msg("1.msg", spec);
    ScanNetMail(env_, kNetMail, table, no_health);
    EXPECT_EQ(c.counted ? 1u : 0u, table.Count()) << c.subject << " " << c.attribute;
    if (c.counted && table.Count() == 1) {
      EXPECT_EQ(300, table.Links()[0].NetMail) << c.subject;
    }
  }
}

TEST_F(NetMailScanTest, EmptyShortAndUnreadableFilesArePassedOver) {
  WriteHostFile(Host("fido/netmail/1.msg"), "");
  MsgSpec header_only = To(2);
  header_only.kludges.clear();
  header_only.text = "";
  Msg("2.msg", header_only);  // exactly 190 bytes
  MsgSpec shorter = To(3);
  shorter.pad_to = 100;
  Msg("3.msg", shorter);
  Msg("4.msg", To(4));
  MakeHostDir(Host("fido/netmail/5.msg"));  // a directory is not listed
  Scan();
  ASSERT_EQ(1u, table_.Count());
  EXPECT_EQ((FidoAddress{2, 5020, 4, 0}), table_.Links()[0].Address);
}

// What the scan passes over is not counted, but it is noted.
TEST_F(NetMailScanTest, HealthNotesWhatIsPassedOver) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX host only: the expected texts are POSIX host paths";
#endif
  File("out/0000fffe.tu0", 40);
  MsgSpec shorter = To(1);
  shorter.pad_to = 100;
  Msg("1.msg", shorter);
  Msg("2.msg", To(2, 0, "Poll"));
  Msg("3.msg", To(3, fido::kAttrSent));
  Msg("4.msg", To(4, fido::kAttrSent, "Poll"));
  Msg("5.msg", To(5, kFileAttached, "C:\\OUT\\0000FFFE.TU0 C:\\OUT\\GONE.ZIP C:\\NOWHERE\\X.MO0"));
  results::Health health;
  HealthRecorder recorder(health);
  ScanNetMail(env_, kNetMail, table_, recorder);
  EXPECT_EQ(2, health.passed_over_poll);
  EXPECT_EQ(1, health.passed_over_sent);
  ASSERT_EQ(1u, health.unreadable_messages.size());
  EXPECT_EQ("C:\\FIDO\\NETMAIL\\1.msg", health.unreadable_messages[0].file);
  EXPECT_FALSE(health.unreadable_messages[0].reason.empty());
  ASSERT_EQ(2u, health.missing_attachments.size());
  const results::MissingAttachment& gone = health.missing_attachments[0];
  EXPECT_EQ("C:\\OUT\\GONE.ZIP", gone.word);
  EXPECT_EQ(Host("out/GONE.ZIP"), gone.host_path);
  EXPECT_EQ("C:\\FIDO\\NETMAIL\\5.msg", gone.named_in);
  EXPECT_EQ("C:\\NOWHERE\\X.MO0", health.missing_attachments[1].word);
  EXPECT_EQ(Host("NOWHERE"), health.missing_attachments[1].host_path);
  EXPECT_EQ(40, Link({2, 5020, 5, 0}).ArcMail);
}

TEST_F(NetMailScanTest, NamesInAnyLetterCaseAreListed) {
  Msg("1.MSG", To(1));
  Msg("2.Msg", To(2));
  WriteHostFile(Host("fido/netmail/readme.txt"), "not a message");
  Scan();
  EXPECT_EQ(2u, table_.Count());
}

TEST_F(NetMailScanTest, OldestDateFallsOnlyForEarlierMessages) {
  MsgSpec later = To(1);
  later.year = 1998;
  Msg("1.msg", later);
  MsgSpec earlier = To(2);
  earlier.day = 2;
  Msg("2.msg", earlier);
  MsgSpec attach = To(2, kFileAttached, "C:\\OUT\\MISSING.MO1");
  attach.month = 9;
  attach.day = 30;
  Msg("3.msg", attach);  // a file-attach message lowers the date too
  Scan();
  EXPECT_EQ(results::PackDate(1997, 10, 5), Link({2, 5020, 1, 0}).OldestDate);
  EXPECT_EQ(results::PackDate(1997, 9, 30), Link({2, 5020, 2, 0}).OldestDate);
}

TEST_F(NetMailScanTest, MissingAttachedFilesAddNothing) {
  File("out/0000fffe.tu0", 40);
  const char* subjects[] = {
      "C:\\OUT\\MISSING.MO1",         // no such file
      "C:\\NOWHERE\\0000FFFE.MO1",    // no such directory
      "",                             // an empty word
      " C:\\OUT\\0000FFFE.TU0",       // a blank at the start
      "C:\\OUT\\0000FFFE.TU0  X.ZIP", // two blanks in a row
      "D:\\OUT\\0000FFFE.TU0",        // a drive that is not mapped
  };
  std::uint16_t node = 1;
  for (const char* subject : subjects) {
    MsgSpec spec = To(node++, kFileAttached, subject);
    spec.day = 3;
    Msg(std::to_string(node) + ".msg", spec);
  }
  Scan();
  ASSERT_EQ(6u, table_.Count());
  for (std::uint16_t n = 1; n <= 6; ++n) {
    const results::LinkTotals& link = Link({2, 5020, n, 0});
    EXPECT_EQ(0, link.NetMail) << n;
    EXPECT_EQ(n == 4 || n == 5 ? 40 : 0, link.ArcMail) << n;
    EXPECT_EQ(0, link.Files) << n;
    EXPECT_EQ(results::PackDate(1997, 10, 3), link.OldestDate) << n;
  }
#ifndef _WIN32  // on Windows an unmapped drive is the real drive
  EXPECT_NE(std::string::npos, env_.console().find("Drive D: is not mapped"));
#endif
}

TEST_F(NetMailScanTest, WildcardWordCountsItsFirstMatch) {
  File("out/0000fffe.we0", 64);
  Msg("1.msg", To(1, kFileAttached, "C:\\OUT\\0000FFFE.WE?"));
  Scan();
  EXPECT_EQ(64, Link({2, 5020, 1, 0}).ArcMail);
}

#ifndef _WIN32  // a sparse file through the POSIX calls
TEST_F(NetMailScanTest, FileOfThreeGibibytesCountsInFull) {
  MakeHostDir(Host("out"));
  const std::string path = Host("out/0000fffe.fr0");
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const bool sized = ::ftruncate(fd, 3LL << 30) == 0;  // sparse: takes no disk space
  ::close(fd);
  ASSERT_TRUE(sized);
  Msg("1.msg", To(1, kFileAttached, "C:\\OUT\\0000FFFE.FR0"));
  Msg("2.msg", To(1, kFileAttached, "C:\\OUT\\0000FFFE.FR0"));
  Scan();
  EXPECT_EQ(3221225472LL * 2, Link({2, 5020, 1, 0}).ArcMail);
}
#endif

TEST_F(NetMailScanTest, UpperCaseSubjectsFindLowerCaseFiles) {
  constexpr int kLinks = 50, kPerLink = 20;
  for (int node = 1; node <= kLinks; ++node) {
    std::string subject;
    for (int i = 0; i < kPerLink; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%04x%04x.mo%d", node, i, i % 10);
      File(std::string("out/") + name, static_cast<std::size_t>(node));
      if (i % 3 == 0 && !subject.empty()) {  // three names fit in the 72 characters of a subject
        Msg(std::to_string(node) + "-" + std::to_string(i) + ".msg",
            To(static_cast<std::uint16_t>(node), kFileAttached, subject.substr(1)));
        subject.clear();
      }
      for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      subject += std::string(" C:\\OUT\\") + name;
    }
    Msg(std::to_string(node) + ".msg", To(static_cast<std::uint16_t>(node), kFileAttached, subject.substr(1)));
  }
  Scan();
  ASSERT_EQ(static_cast<std::size_t>(kLinks), table_.Count());
  for (int node = 1; node <= kLinks; ++node) {
    EXPECT_EQ(node * kPerLink, Link({2, 5020, static_cast<std::uint16_t>(node), 0}).ArcMail) << node;
  }
}

TEST_F(NetMailScanTest, ReceivedMessageToTheOwnAddressCounts) {
  MsgSpec spec = To(1);
  spec.orig_node = 9;
  spec.pad_to = 250;
  Msg("1.msg", spec);
  Scan();
  EXPECT_EQ(250, Link({2, 5020, 1, 0}).NetMail);
}

TEST_F(NetMailScanTest, FailuresEndTheRun) {
  // No *.msg file at all: a notice on the console, nothing counted, the run
  // goes on.
  WriteHostFile(Host("fido/netmail/readme.txt"), "x");
  EXPECT_EQ("", ScanError());
  EXPECT_EQ("NetMail directory is empty!\n", env_.console());
  EXPECT_EQ("", env_.errors());
  EXPECT_EQ(0u, table_.Count());
  // A directory that does not exist.
  results::LinkTable table;
  try {
    ScanNetMail(env_, "C:\\FIDO\\NOMAIL\\", table, no_health);
    ADD_FAILURE();
  } catch (const common::Fatal& fatal) {
    EXPECT_EQ("Error scanning NetMail directory.", fatal.message);
  }
  // Listing failures: opening it, its first entry, a later entry.
  Msg("1.msg", To(1));
  Msg("2.msg", To(2));
  for (int n : {1, 2, 3}) {
    env_.FailAt(platform::kOpList, n);
    EXPECT_EQ("Error scanning NetMail directory.", ScanError()) << n;
  }
  env_.FailAt(0, 0);
  EXPECT_EQ("", ScanError());
}

TEST_F(NetMailScanTest, FailedLookupOfAnAttachedFileEndsTheRun) {
  File("out/a.mo0", 10);
  Msg("1.msg", To(1, kFileAttached, "C:\\OUT\\A.MO0"));
  env_.FailAt(platform::kOpList, 3);  // the listing, its first entry, then the lookup
  EXPECT_EQ("Error checking C:\\OUT\\A.MO0.", ScanError());
  EXPECT_TRUE(env_.injected());
}

TEST_F(NetMailScanTest, AttachedFileThatCannotBeLookedUpEndsTheRun) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic link loops are a POSIX matter";
#endif
  // A link that leads round in a loop is there, yet cannot be looked up:
  // that is no missing file that adds 0.
  MakeHostDir(Host("out"));
  std::filesystem::create_symlink("loop", Host("out/loop"));
  for (const char* word : {"C:\\OUT\\LOOP", "C:\\OUT\\LOOP\\A.MO0"}) {
    Msg("1.msg", To(1, kFileAttached, word));
    EXPECT_EQ("Error checking " + std::string(word) + ".", ScanError()) << word;
  }
}

}  // namespace
}  // namespace outbound
