#include "outbound/file_boxes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/fatal_error.h"
#include "platform/test_env.h"
#include "tests/support/style_fixture.h"
#include "tests/support/temp_dir.h"
#include "outbound/health_recorder.h"
#include "tests/support/no_health.h"

namespace outbound {
namespace {

using testing_support::no_health;

using fido::FidoAddress;
using testing_support::MakeHostDir;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

constexpr FidoAddress kOwn = {2, 5020, 1, 0};

TEST(ParseSubstAddressTest, LinesThatBeginWithAnAddress) {
  const struct {
    const char* line;
    FidoAddress address;
  } cases[] = {
      {"2:5020/7 BOX C:\\X", {2, 5020, 7, 0}},
      {"2:5020/7.3 -Box", {2, 5020, 7, 3}},
      {"3:100/200=somewhere", {3, 100, 200, 0}},
      {"1 phone", {2, 5020, 1, 0}},          // node only: own zone and net
      {"17 x", {2, 5020, 17, 0}},
      {".7 x", {2, 5020, 1, 7}},             // point only: the system's own point
      {"/45 x", {2, 5020, 45, 0}},            // the digits after "/" end as the node
      {"0:0/5 x", {2, 5020, 5, 0}},           // 0 stands for a missing part
      {"2:5020/0.4 x", {2, 5020, 1, 4}},
      {"2:50x20/7 x", {2, 5020, 7, 0}},       // other characters are passed over
      {"2:5020/7.0 x", {2, 5020, 7, 0}},
  };
  for (const auto& c : cases) {
    FidoAddress address = {9, 9, 9, 9};
    EXPECT_TRUE(ParseSubstAddress(c.line, kOwn, &address)) << c.line;
    EXPECT_EQ(fido::AddressText(c.address), fido::AddressText(address)) << c.line;
  }
}

TEST(ParseSubstAddressTest, OtherLinesLeaveTheAddress) {
  const char* lines[] = {
      "",
      ";2:5020/7 comment",
      "BOX C:\\X",
      "2:5020/7",       // no blank ends it
      "2: x",           // only a zone
      " 2:5020/7 x",    // a blank first ends an empty address
      "= x",
      "2:5020/ x",      // nothing after the separator
      "2:5020/70000 x", // out of 0..65535
      "99999:1/1 x",
      "2:5020/7\tBOX",  // a tab does not end it
  };
  for (const char* line : lines) {
    FidoAddress address = {9, 8, 7, 6};
    EXPECT_FALSE(ParseSubstAddress(line, kOwn, &address)) << line;
    EXPECT_EQ((FidoAddress{9, 8, 7, 6}), address) << line;
  }
}

// File boxes on drive C of a temporary host.
class FileBoxesTest : public ::testing::Test {
 protected:
  FileBoxesTest() : env_(dir_.path()) {
    env_.MapDrive('C', dir_.Path("c"));
    table_.SetToday(results::PackDate(1997, 10, 5));
    paths_.NetMailDir = "C:\\FIDO\\NETMAIL\\";
    paths_.FileBoxDir = "C:\\FIDO\\BOXES\\";
    MakeHostDir(Host("fido/boxes"));
  }

  std::string Host(const std::string& relative) const { return dir_.Path("c/" + relative); }
  void File(const std::string& relative, std::size_t size) { WriteHostFile(Host(relative), std::string(size, 'f')); }

  void Scan() { ScanFileBoxes(env_, paths_, kOwn, table_, no_health); }
  std::string ScanError() {
    try {
      Scan();
    } catch (const common::Fatal& fatal) {
      return fatal.message;
    }
    return "";
  }

  // "address arc files" per link, in table order.
  std::string Totals() const {
    std::string out;
    for (const results::LinkTotals& link : table_.Links()) {
      out += fido::AddressText(link.Address) + " " + std::to_string(link.ArcMail) + " " +
             std::to_string(link.Files) + (link.OldestDate == table_.Today() ? "" : " dated") + "\n";
      EXPECT_EQ(0, link.NetMail);
    }
    return out;
  }

  ScopedTempDir dir_;
  platform::TestEnv env_;
  results::LinkTable table_;
  fido::MailerPaths paths_;
};

TEST_F(FileBoxesTest, BoxesByName) {
  File("fido/boxes/024SS001.00/0000FFFE.MO0", 1000);
  File("fido/boxes/024SS001.00/NEWS.ZIP", 500);
  File("fido/boxes/024SS001.00/.hidden.fr0", 5);  // a day code in any case
  File("fido/boxes/024SS001.00H/README", 30);
  MakeHostDir(Host("fido/boxes/024SS001.07"));
  MakeHostDir(Host("fido/boxes/024SS001.00/SUBDIR.MO0"));  // a directory in a box is no file
  File("fido/boxes/TEMPDATA.OLD/A.ZIP", 1);
  File("fido/boxes/024ss001.05h/A.ZIP", 1);  // a box in any letter case
  File("fido/boxes/024SS01.00/A.ZIP", 1);
  File("fido/boxes/024SS001.0/A.ZIP", 1);
  File("fido/boxes/024SS001.00X/A.ZIP", 1);
  File("fido/boxes/024SS0010.00/A.ZIP", 1);
  File("fido/boxes/024SS001.06", 1);  // a file, not a directory
  Scan();
  ASSERT_EQ(3u, table_.Count()) << Totals();
  // Listing order is the host's.
  for (const char* line : {"2:5020/1.0 1005 530\n", "2:5020/1.5 0 1\n", "2:5020/1.7 0 0\n"}) {
    EXPECT_NE(std::string::npos, Totals().find(line)) << line << Totals();
  }
}

// Box files and the files a box's list names are items dated by their last
// write; a box with the hold mark holds hold mail, any other normal mail.
TEST_F(FileBoxesTest, BoxFilesAreDatedItems) {
  const auto file = [&](const std::string& relative, std::size_t size, int month, int day) {
    File(relative, size);
    testing_support::SetHostMtime(Host(relative), 1997, month, day);
  };
  file("fido/boxes/024SS001.00/A.MO0", 100, 9, 1);
  file("fido/boxes/024SS001.00H/B.TXT", 30, 8, 1);
  file("files/c.txt", 7, 7, 1);
  WriteHostFile(Host("fido/boxes/024SS001.00/TOBESENT.$$$"), "C:\\FILES\\C.TXT\r\n");
  file("subst/link3/x.txt", 5, 9, 20);
  paths_.SysPath = "C:\\T-MAIL\\";
  paths_.SubstList = "SUBST.LST";
  WriteHostFile(Host("t-mail/subst.lst"), "2:5020/3 BOX C:\\SUBST\\LINK3\r\n");
  Scan();
  EXPECT_EQ(
      "2:5020/1.0 oldest 1997-07-01 listed file normal | hold 1 30 1997-08-01 | normal 2 107 1997-07-01\n"
      "2:5020/3.0 oldest 1997-09-20 box file normal | normal 1 5 1997-09-20\n",
      AgeRowsOf(table_));
}

TEST_F(FileBoxesTest, ToBeSentListNamesMoreFiles) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX host only: the expected texts are POSIX host paths";
#endif
  File("out/0000fffe.tu1", 300);
  File("files/news.zip", 70);
  File("files/0000FFFE.SA0", 9);
  WriteHostFile(Host("fido/boxes/024SS002.00/TOBESENT.$$$"),
                "^C:\\OUT\\0000FFFE.TU1\r\n#C:\\FILES\\NEWS.ZIP\r\nC:\\FILES\\MISSING.ZIP\r\n\r\n"
                "C:\\NOWHERE\\X.MO0\nC:\\FILES\\0000FFFE.SA0\r\x1A" "C:\\FILES\\NEWS.ZIP\r\n");
  File("fido/boxes/024SS002.00/0000FFFE.WE0", 2);
  // A list file in lower case is still the list, not a file to send.
  WriteHostFile(Host("fido/boxes/024SS003.00/tobesent.$$$"), "C:\\FILES\\NEWS.ZIP\r\n");
  results::Health health;
  HealthRecorder recorder(health);
  ScanFileBoxes(env_, paths_, kOwn, table_, recorder);
  // Paths that are not there are noted with the list that names them.
  ASSERT_EQ(2u, health.missing_attachments.size());
  EXPECT_EQ("C:\\FILES\\MISSING.ZIP", health.missing_attachments[0].word);
  EXPECT_EQ(Host("files/MISSING.ZIP"), health.missing_attachments[0].host_path);
  EXPECT_TRUE(health.missing_attachments[0].named_in.ends_with("\\024SS002.00\\TOBESENT.$$$"))
      << health.missing_attachments[0].named_in;
  EXPECT_EQ("C:\\NOWHERE\\X.MO0", health.missing_attachments[1].word);
  // The found file's own name decides, in any letter case.
  EXPECT_NE(std::string::npos, Totals().find("2:5020/2.0 311 70\n")) << Totals();
  EXPECT_NE(std::string::npos, Totals().find("2:5020/3.0 0 70\n")) << Totals();
}

TEST_F(FileBoxesTest, UnreadableListIsPassedOver) {
  File("files/news.zip", 70);
  WriteHostFile(Host("fido/boxes/024SS002.00/TOBESENT.$$$"), "C:\\FILES\\NEWS.ZIP\r\n");
  File("fido/boxes/024SS002.00/0000FFFE.WE0", 2);
  env_.FailAt(platform::kOpOpen, 1);
  Scan();
  EXPECT_TRUE(env_.injected());
  EXPECT_EQ("2:5020/2.0 2 0\n", Totals());
}

TEST_F(FileBoxesTest, ListingFailuresEndTheRun) {
  EXPECT_EQ("", ScanError());  // an empty box directory is no failure
  EXPECT_EQ(0u, table_.Count());
  File("fido/boxes/024SS001.00/A.ZIP", 1);
  File("fido/boxes/024SS001.00/B.ZIP", 1);
  // Every listing call: the box directory's opening and first entry, the
  // box's opening, its two files and its end, the box directory's end.
  for (int n = 1; n <= 7; ++n) {
    env_.FailAt(platform::kOpList, n);
    EXPECT_EQ("Error scaning FileBoxes.", ScanError()) << n;
    EXPECT_TRUE(env_.injected()) << n;
  }
  paths_.FileBoxDir = "C:\\FIDO\\NOBOXES\\";
  env_.FailAt(0, 0);
  EXPECT_EQ("Error scaning FileBoxes.", ScanError());
}

TEST_F(FileBoxesTest, SubstitutionListBoxes) {
  paths_.SysPath = "C:\\T-MAIL\\";
  paths_.SubstList = "SUBST.LST";
  File("subst/link3/0000FFFE.MO0", 100);  // every file counts as a file here
  File("subst/link3/tobesent.$$$", 10);
  File("subst/more/NEWS.ZIP", 20);
  File("subst/point/A.TXT", 5);
  MakeHostDir(Host("subst/empty"));
  WriteHostFile(Host("t-mail/subst.lst"),
                "; substitutions\r\n"
                "BOX C:\\SUBST\\MORE\r\n"                   // before any address: ignored
                "2:5020/3 -- box   c:\\subst\\link3  -- x\r\n"
                "   \r\n"
                "; more for the same link BOX C:\\SUBST\\MORE\r\n"
                "  .5 BOX C:\\SUBST\\POINT\n"                // LF alone ends a line too
                "7 BOX C:\\MISSING\r\n"
                "8 BOX C:\\SUBST\\EMPTY\\\r\n"
                "9 BOX C:\r\n"                              // too short for a directory
                "2:5020/10 BOXC:\\SUBST\\MORE\r\n");        // no "BOX "
  Scan();
  EXPECT_EQ("2:5020/3.0 0 130\n2:5020/1.5 0 5\n2:5020/7.0 0 0\n2:5020/8.0 0 0\n", Totals());
}

TEST_F(FileBoxesTest, SubstitutionListPlaces) {
  File("subst/link3/A.ZIP", 100);
  WriteHostFile(Host("etc/subst.lst"), "2:5020/3 BOX C:\\SUBST\\LINK3\r\n");
  paths_.SysPath = "C:\\T-MAIL\\";
  paths_.SubstList = "C:\\ETC\\SUBST.LST";  // a directory part: taken as it stands
  Scan();
  EXPECT_EQ("2:5020/3.0 0 100\n", Totals());

  table_ = results::LinkTable();
  paths_.SubstList = "SUBST.LST";  // no such file under SysPath: passed over
  Scan();
  EXPECT_EQ("", Totals());

  paths_.SubstList.clear();  // SF-Mail: no list
  Scan();
  EXPECT_EQ("", Totals());
}

TEST_F(FileBoxesTest, FailedListingInASubstitutionBoxEndsTheRun) {
  File("subst/link3/A.ZIP", 100);
  WriteHostFile(Host("t-mail/subst.lst"), "2:5020/3 BOX C:\\SUBST\\LINK3\r\n");
  paths_.SysPath = "C:\\T-MAIL\\";
  paths_.SubstList = "SUBST.LST";
  env_.FailAt(platform::kOpList, 3);  // box directory: open, first; then the box
  EXPECT_EQ("Error scaning FileBoxes.", ScanError());
  EXPECT_TRUE(env_.injected());
}

TEST_F(FileBoxesTest, SubstitutionBoxThatCannotBeLookedUpEndsTheRun) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic link loops are a POSIX matter";
#endif
  // A box that is missing adds nothing; one that is there but cannot be
  // looked up (a link that leads round in a loop) is no missing one.
  MakeHostDir(Host("subst"));
  std::filesystem::create_symlink("loop", Host("subst/loop"));
  WriteHostFile(Host("t-mail/subst.lst"), "2:5020/3 BOX C:\\SUBST\\MISSING\r\n2:5020/4 BOX C:\\SUBST\\LOOP\r\n");
  paths_.SysPath = "C:\\T-MAIL\\";
  paths_.SubstList = "SUBST.LST";
  EXPECT_EQ("Error scaning FileBoxes.", ScanError());
  EXPECT_EQ("2:5020/3.0 0 0\n", Totals());
}

}  // namespace
}  // namespace outbound
