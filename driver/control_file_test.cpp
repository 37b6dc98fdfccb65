#include "driver/control_file.h"

#include <gtest/gtest.h>

#include "common/fatal_error.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace driver {
namespace {

TEST(ControlFileTest, Lookups) {
  const struct {
    const char* text;
    const char* key;
    const char* value;
  } cases[] = {
      {"MailerCtl c:\\t-mail.ctl\r\n", "MailerCtl", "c:\\t-mail.ctl"},
      {"mailerctl C:\\X\r\n", "MailerCtl", "C:\\X"},
      {"MAILERCTL    C:\\X   ; comment\r\n", "MailerCtl", "C:\\X"},
      {"MailerCtl C:\\X; comment\r\n", "MailerCtl", "C:\\X"},
      {"MailerCtl C:\\X trailing words\r\n", "MailerCtl", "C:\\X"},
      {"SQReportSummary /home/fido/sq/tally\r\n", "SQReportSummary", "/home/fido/sq/tally"},
      {" MailerCtl C:\\X\r\n", "MailerCtl", ""},
      {"MailerCtl\tC:\\X\r\n", "MailerCtl", "C:\\X"},
      {"MailerCtl \t C:\\X\t; comment\r\n", "MailerCtl", "C:\\X"},
      {"MailerCtl C:\\X\ttrailing\r\n", "MailerCtl", "C:\\X"},
      {"MailerCtl\t\t\r\n", "MailerCtl", ""},
      {"Mailer\tT-Mail\r\nMailerCtl\tX\r\n", "Mailer", "T-Mail"},
      {"\tMailerCtl C:\\X\r\n", "MailerCtl", ""},
      {"Origin Caf\x82_\xff\r\n", "Origin", "Caf\x82_\xff"},
      {"MailerCtl\r\n", "MailerCtl", ""},
      {"MailerCtl     \r\n", "MailerCtl", ""},
      {"MailerCtlX C:\\X\r\n", "MailerCtl", ""},
      {"Mailer T-Mail\r\nMailerCtl C:\\X\r\n", "Mailer", "T-Mail"},
      {"Origin A\r\nOrigin B\r\n", "Origin", "B"},
      {"Origin A\nAddress 2:5020/1.0\n", "Address", "2:5020/1.0"},
      {"#Origin A\r\n%Origin B\r\n'Origin C\r\n/Origin D\r\n;Origin E\r\n", "Origin", ""},
      {"Origin A\r\n\x1aOrigin B\r\n", "Origin", "A"},
      // A value in double quotes holds spaces and ";" up to the closing quote.
      {"DriveC \"/srv/my node/drive_c\" ; comment\r\n", "DriveC", "/srv/my node/drive_c"},
      {"MailerCtl \"C:\\Program Files\\T-Mail\\t-mail.ctl\"\r\n", "MailerCtl", "C:\\Program Files\\T-Mail\\t-mail.ctl"},
      {"Origin \"a;b\"\r\n", "Origin", "a;b"},
      {"Origin \"open to the end\r\n", "Origin", "open to the end"},
      {"Origin \"\"\r\n", "Origin", ""},
      {"Origin a\"b c\"\r\n", "Origin", "a\"b"},
      {"\xEF\xBB\xBFMailer T-Mail\r\n", "Mailer", "T-Mail"},
  };
  for (const auto& c : cases) {
    ControlFile ctl;
    ctl.Parse(c.text);
    EXPECT_EQ(c.value, ctl.Value(c.key)) << c.text;
  }
}

// Every line is split alike: key, words up to the first ";", and the
// line's number in the file (comments and empty lines count).
TEST(ControlFileTest, TokenizerYieldsKeyWordsAndLine) {
  const std::vector<CtlEntry> entries = TokenizeCtl(
      "; comment\r\n"
      "\r\n"
      "Outbound\tC:\\OUT 2;x y\r\n"
      "Origin  a_b \t c\n"
      "Bare\r"
      "Empty ; nothing\r\n"
      " Lead x\r\n");
  const struct {
    const char* key;
    std::vector<std::string> words;
    int line;
    bool bare;
  } expected[] = {
      {"Outbound", {"C:\\OUT", "2"}, 3, false},
      {"Origin", {"a_b", "c"}, 4, false},
      {"Bare", {}, 5, true},
      {"Empty", {}, 6, false},
      {"", {"Lead", "x"}, 7, false},
  };
  ASSERT_EQ(std::size(expected), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(expected[i].key, entries[i].key) << i;
    EXPECT_EQ(expected[i].words, entries[i].words) << i;
    EXPECT_EQ(expected[i].line, entries[i].line) << i;
    EXPECT_EQ(expected[i].bare, entries[i].bare) << i;
  }
}

TEST(ControlFileTest, KeepsOnlySignificantLinesWithoutLimit) {
  std::string text = "# comment\r\n\r\n";
  for (int i = 0; i < 30; ++i) text += "Key" + std::to_string(i) + " v" + std::to_string(i) + "\r\n";
  const std::string long_path = "/home/fido/" + std::string(5000, 'p') + "/summary.txt";
  text += std::string(300, 'x') + "\r\nLast yes\r\nReportSummary " + long_path + " ; a comment\r\n";
  ControlFile ctl;
  ctl.Parse(text);
  ASSERT_EQ(33u, ctl.Entries().size());
  EXPECT_EQ(300u, ctl.Entries()[30].key.size());
  EXPECT_EQ(33, ctl.Entries()[30].line);
  EXPECT_EQ("v29", ctl.Value("KEY29"));
  EXPECT_EQ("yes", ctl.Value("last"));
  EXPECT_EQ(long_path, ctl.Value("ReportSummary"));
}

// A value that holds a control character other than the tab (which ends
// it) ends the run, naming the key; the line's other parts do not count.
TEST(ControlFileTest, ControlCharacterInValue) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    const char* key;
    bool fatal;
  } cases[] = {
      {"ReportSummary sum\0.txt\r\n"s, "ReportSummary", true},
      {"ReportSummary \x01sum.txt\r\n", "ReportSummary", true},
      {"SQReportTen C:\\SQ\\\x1b[2J\r\n", "SQReportTen", true},
      {"Origin A\x7f\r\n", "Origin", true},
      {"Origin A\x0c\r\n", "Origin", true},
      {"Origin A\x1f\r\n", "Origin", true},
      {"Origin A ; comment \x01\0\r\n"s, "Origin", false},
      {"Origin \x01\r\nOrigin B\r\n", "Origin", false},
      {"Origin B\r\nOrigin \x01\r\n", "Origin", true},
      {"Address \x01\r\nOrigin B\r\n", "Origin", false},
      {"Origin A\x80\xff\r\n", "Origin", false},
  };
  for (const auto& c : cases) {
    ControlFile ctl;
    ctl.Parse(c.text);
    try {
      ctl.Value(c.key);
      EXPECT_FALSE(c.fatal) << c.text;
    } catch (const common::Fatal& f) {
      EXPECT_TRUE(c.fatal) << c.text;
      EXPECT_EQ("Error in tally.ctl: the value of " + std::string(c.key) + " holds a control character.", f.message);
    }
  }
}

TEST(ControlFileTest, LoadFailures) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX host only: the expected texts are POSIX host paths and reasons";
#endif
  testing_support::ScopedTempDir dir;
  platform::TestEnv env(dir.path());
  std::string detail;
  const auto fatal = [&](unsigned op) {
    env.FailAt(op, 1);
    try {
      ControlFile().LoadCtl(env, "tally.ctl");
    } catch (const common::Fatal& f) {
      detail = f.detail;
      return f.message;
    }
    return std::string("no error");
  };
  EXPECT_EQ("Configuration file not found!", fatal(0));
  EXPECT_EQ("tally.ctl -> " + dir.Path("tally.ctl") + ": No such file or directory", detail);
  testing_support::WriteHostFile(dir.Path("tally.ctl"), "Mailer T-Mail\r\n");
  EXPECT_EQ("Configuration file not found!", fatal(platform::kOpOpen));
  EXPECT_EQ("Error reading configuration file", fatal(platform::kOpRead));
  EXPECT_EQ("no error", fatal(0));
}

}  // namespace
}  // namespace driver
