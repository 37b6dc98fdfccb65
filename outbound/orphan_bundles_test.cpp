#include "outbound/orphan_bundles.h"

#include <gtest/gtest.h>

#include "fido/stored_msg.h"
#include "outbound/other_styles.h"
#include "outbound/scan_outbound.h"
#include "platform/test_env.h"
#include "tests/support/msg_fixture.h"
#include "tests/support/temp_dir.h"

namespace outbound {
namespace {

using testing_support::MakeHostDir;
using testing_support::MsgSpec;
using testing_support::ScopedTempDir;
using testing_support::SetHostMtime;
using testing_support::WriteHostFile;
using testing_support::WriteMsg;

// An ArcMail-attach outbound on drive C: messages in the NetMail
// directory whose subjects name bundles in C:\OUT, and file boxes.
class OrphanBundlesTest : public ::testing::Test {
 protected:
  OrphanBundlesTest() : env_(dir_.path()) {
    env_.MapDrive('C', dir_.Path("c"));
    MakeHostDir(Host("fido/netmail"));
    MakeHostDir(Host("boxes"));
    paths_.NetMailDir = "C:\\FIDO\\NETMAIL\\";
    table_.SetToday(results::PackDate(1997, 10, 5));
  }

  std::string Host(const std::string& relative) const { return dir_.Path("c/" + relative); }
  void File(const std::string& relative, std::size_t size) { WriteHostFile(Host(relative), std::string(size, 'f')); }
  void Attach(const std::string& name, const std::string& subject, std::uint16_t attribute = 0) {
    MsgSpec spec;
    spec.dest_node = 2;
    spec.attribute = fido::kAttrFileAttached | attribute;
    spec.subject = subject;
    spec.kludges = {"INTL 2:5020/2 2:5020/1"};
    WriteMsg(Host("fido/netmail/" + name), spec);
  }

  results::Health Scan() {
    results::Health health;
    ScanOutbound(env_, paths_, {2, 5020, 1, 0}, table_, health);
    FindOrphanBundles(env_, health);
    return health;
  }

  std::vector<std::string> OrphanPaths(const results::Health& health) {
    std::vector<std::string> paths;
    for (const results::OrphanBundle& o : health.orphan_bundles) paths.push_back(o.path);
    return paths;
  }

  ScopedTempDir dir_;
  platform::TestEnv env_;
  fido::MailerPaths paths_;
  results::LinkTable table_;
};

// One of each problem, and nothing else reported: bundles named by a
// waiting message (in another letter case too) or by a TOBESENT.$$$ line,
// files that are not bundles, and bundles in a directory that no counted
// file comes from are no orphans.
TEST_F(OrphanBundlesTest, ExactlyOneOfEachProblem) {
  File("out/0000fffe.mo0", 100);
  File("out/0000FFFE.TU1", 200);
  File("out/0000fffe.we2", 300);  // named by a TOBESENT.$$$ line only
  File("out/0000fffe.fr0", 4321);  // the orphan
  File("out/readme.txt", 10);
  File("out/old.zip", 10);
  File("elsewhere/0000fffe.sa0", 10);  // no counted file comes from here
  SetHostMtime(Host("out/0000fffe.fr0"), 1997, 9, 20, 8, 30, 0);
  Attach("1.msg", "C:\\OUT\\0000FFFE.MO0 C:\\OUT\\0000fffe.tu1");
  Attach("2.msg", "C:\\OUT\\GONE.MO0");
  WriteHostFile(Host("fido/netmail/3.msg"), std::string(50, 'x'));  // too short to be a message
  paths_.FileBoxDir = "C:\\BOXES\\";
  WriteHostFile(Host("boxes/024SS002.00/TOBESENT.$$$"), "C:\\OUT\\0000FFFE.WE2\r\n");

  const results::Health health = Scan();
  ASSERT_EQ(1u, health.orphan_bundles.size());
  EXPECT_EQ("C:\\OUT\\0000fffe.fr0", health.orphan_bundles[0].path);
  EXPECT_EQ(4321u, health.orphan_bundles[0].size);
  EXPECT_EQ(1997, health.orphan_bundles[0].written.year);
  EXPECT_EQ(9, health.orphan_bundles[0].written.month);
  EXPECT_EQ(20, health.orphan_bundles[0].written.day);
  ASSERT_EQ(1u, health.missing_attachments.size());
  EXPECT_EQ("C:\\OUT\\GONE.MO0", health.missing_attachments[0].word);
  EXPECT_EQ((fido::FidoAddress{2, 5020, 2, 0}), health.missing_attachments[0].link);
  ASSERT_EQ(1u, health.unreadable_messages.size());
  EXPECT_EQ("C:\\FIDO\\NETMAIL\\3.msg", health.unreadable_messages[0].file);
}

// A TOBESENT.$$$ list that names a bundle in another spelling of a searched
// directory keeps it from being an orphan, though no counted file comes
// from the list's spelling; the orphans come sorted by path, whatever
// order the listings met them in.
TEST_F(OrphanBundlesTest, ListSpellingsCountAndOrphansComeSorted) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX host only: the relative spelling reaches the mapped drive C: only there";
#endif
  File("out/0000fffe.mo0", 100);
  File("out/0000fffe.we0", 100);  // named by the list only, as a relative path
  File("out/0000fffe.tu0", 1);
  File("out/0000fffe.fr0", 1);
  File("out/0000fffe.su0", 1);
  Attach("1.msg", "C:\\OUT\\0000FFFE.MO0");
  paths_.FileBoxDir = "C:\\BOXES\\";
  WriteHostFile(Host("boxes/024SS002.00/TOBESENT.$$$"), "c/out/0000fffe.we0\r\n");
  EXPECT_EQ((std::vector<std::string>{"C:\\OUT\\0000fffe.fr0", "C:\\OUT\\0000fffe.su0", "C:\\OUT\\0000fffe.tu0"}),
            OrphanPaths(Scan()));
}

// A bundle that only a Sent message names does not wait: it is an orphan.
// Spellings of one directory in other letter case meet.
TEST_F(OrphanBundlesTest, SentMessagesNameNothingAndSpellingsMeet) {
  File("out/0000fffe.mo0", 100);
  File("out/0000fffe.tu0", 100);
  Attach("1.msg", "C:\\OUT\\0000FFFE.MO0");
  Attach("2.msg", "C:\\out\\0000fffe.tu0", fido::kAttrSent);
  EXPECT_EQ(std::vector<std::string>{"C:\\OUT\\0000fffe.tu0"}, OrphanPaths(Scan()));

  Attach("2.msg", "C:\\out\\0000fffe.tu0");
  EXPECT_TRUE(Scan().orphan_bundles.empty());
}

// Without a counted file nothing is searched: a missing attachment alone
// does not make its directory one to search.
TEST_F(OrphanBundlesTest, OnlyDirectoriesThatCountedFilesComeFrom) {
  File("out/0000fffe.mo0", 100);
  Attach("1.msg", "C:\\OUT\\GONE.MO1");
  EXPECT_TRUE(Scan().orphan_bundles.empty());
}

// In a BinkleyTerm-style outbound the flow files name the bundles: a
// bundle beside them that no flow file names is an orphan, and a named
// file that is not there a missing attachment of the flow file's link.
TEST_F(OrphanBundlesTest, FlowFilesNameBundles) {
  File("out/0000fffe.mo0", 100);
  File("out/0000fffe.tu0", 100);
  WriteHostFile(dir_.Path("outb/139c0002.flo"), "^C:\\OUT\\0000FFFE.MO0\r\nC:\\OUT\\GONE.MO1\r\n");
  OutboundStyles styles;
  styles.Add("Outbound", {"outb", 2});
  results::Health health;
  ScanOtherStyles(env_, styles, {2, 5020, 1, 0}, table_, &health);
  FindOrphanBundles(env_, health);
  EXPECT_EQ(std::vector<std::string>{"C:\\OUT\\0000fffe.tu0"}, OrphanPaths(health));
  ASSERT_EQ(1u, health.missing_attachments.size());
  EXPECT_EQ("C:\\OUT\\GONE.MO1", health.missing_attachments[0].word);
  EXPECT_EQ((fido::FidoAddress{2, 5020, 2, 0}), health.missing_attachments[0].link);
  EXPECT_TRUE(health.missing_attachments[0].named_in.ends_with("139c0002.flo")) << health.missing_attachments[0].named_in;
}

// A named path whose file the host stores in another letter case is noted
// as written; one on a drive letter, or matching exactly, is not.
TEST(NoteNamedFileTest, NamesThatDifferInLetterCaseAlone) {
  const struct {
    const char* path;
    const char* found;
    bool noted;
  } cases[] = {
      {"/fido/out/0000fe01.mo0", "0000FE01.MO0", true},
      {"files/Report.txt", "report.txt", true},
      {"/fido/out/0000fe01.mo0", "0000fe01.mo0", false},
      {"C:\\OUT\\0000FE01.MO0", "0000fe01.mo0", false},
      {"/fido/out/0000fe01.mo?", "0000fe01.mo3", false},
      {"out\\a.txt", "/host/out/A.TXT", true},
  };
  for (const auto& c : cases) {
    results::Health health;
    NoteNamedFile(health, c.path, c.found, true);
    EXPECT_EQ(c.noted ? std::vector<std::string>{c.path} : std::vector<std::string>{}, health.case_only_names)
        << c.path;
  }
}

}  // namespace
}  // namespace outbound
