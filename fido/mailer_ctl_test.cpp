#include "fido/mailer_ctl.h"

#include <gtest/gtest.h>

#include "common/fatal_error.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace fido {
namespace {

constexpr MailerKind kT = MailerKind::kTMail;
constexpr MailerKind kSf = MailerKind::kSfMail;

TEST(MailerKindTest, Names) {
  const struct {
    const char* text;
    MailerKind kind;
  } accepted[] = {
      {"T-Mail", kT}, {"t-mail", kT}, {"T-MAIL", kT}, {"SF-Mail", kSf}, {"sf-MAIL", kSf},
  };
  for (const auto& c : accepted) {
    MailerKind kind = c.kind == kT ? kSf : kT;
    EXPECT_TRUE(ParseMailerKind(c.text, &kind)) << c.text;
    EXPECT_EQ(c.kind, kind) << c.text;
  }
  for (const char* text : {"", "BinkD", "T-Mail2", "TMail", "SF-Mail ", "T_MAIL"}) {
    MailerKind kind = kSf;
    EXPECT_FALSE(ParseMailerKind(text, &kind)) << text;
  }
}

TEST(WordAtTest, Cases) {
  const struct {
    const char* line;
    std::size_t pos;
    const char* word;
  } cases[] = {
      {"MAIL_OUT C:\\FIDO\\MAIL", 10, "C:\\FIDO\\MAIL"},
      {"MAIL_OUT    C:\\MAIL ;comment", 10, "C:\\MAIL"},
      {"MAIL_OUT C:\\MAIL;comment", 10, "C:\\MAIL"},
      {"MAIL_OUT ;C:\\MAIL", 10, ""},
      {"MAIL_OUT    ", 10, ""},
      {"MAIL_OUT ", 10, ""},
      {"X", 300, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.word, WordAt(c.line, c.pos)) << c.line;
}

TEST(ParseMailerCtlTest, Settings) {
  const struct {
    MailerKind mailer;
    const char* text;
    MailerPaths paths;
  } cases[] = {
      {kSf, "   netmail    c:\\fido\\mail   ; where mail lives\r\n", {"C:\\FIDO\\MAIL\\", "", "", ""}},
      {kSf, "NetMail C:\\MAIL\\\r\nFile_Boxes C:\\BOXES\r\n", {"C:\\MAIL\\", "C:\\BOXES\\", "", ""}},
      {kSf, "\tNETMAIL C:\\A\r\nNETMAIL\tC:\\B\r\nNETMAILDIR C:\\C\r\nNETMAIL C:\\D\r\n", {"C:\\D\\", "", "", ""}},
      {kSf,
       "NETMAIL C:\\A\r\nMAIL_OUT C:\\B\r\nFILEBOXES C:\\X\r\nSUBSTLIST S\r\nSYS_PATH C:\\T",
       {"C:\\A\\", "", "", ""}},
      {kT, "NETMAIL C:\\A\r\nMAIL_OUT C:\\B\r\n", {"C:\\B\\", "", "", ""}},
      {kT, "FILE_BOXES C:\\X\r\nFILEBOXES C:\\Y\r\nMAIL_OUT C:\\M\r\n", {"C:\\M\\", "C:\\Y\\", "", ""}},
      {kT,
       "MAIL_OUT C:\\M\r\nFILEBOXES C:\\Y\r\nSUBSTLIST subst.lst\r\nSYS_PATH c:\\tmail\r\nMAIL_OUT C:\\Z\r\n",
       {"C:\\M\\", "C:\\Y\\", "SUBST.LST", "C:\\TMAIL\\"}},
      {kT, "MAIL_OUT C:\\M\r\nFILEBOXES C:\\Y\r\nFILEBOXES    \r\n", {"C:\\M\\", "", "", ""}},
      {kT, "MAIL_OUT C:\\M\r\nFILEBOXES\r\n     \r\n", {"C:\\M\\", "", "", ""}},
      {kT, "MAIL_OUT C:\\M\nFILEBOXES C:\\Y\n", {"C:\\M\\", "C:\\Y\\", "", ""}},
      {kT, "MAIL_OUT C:\\M\r\n\x1aSYS_PATH C:\\T\r\n", {"C:\\M\\", "", "", ""}},
  };
  for (const auto& c : cases) {
    const MailerPaths p = ParseMailerCtl(c.text, c.mailer);
    EXPECT_EQ(c.paths.NetMailDir, p.NetMailDir) << c.text;
    EXPECT_EQ(c.paths.FileBoxDir, p.FileBoxDir) << c.text;
    EXPECT_EQ(c.paths.SubstList, p.SubstList) << c.text;
    EXPECT_EQ(c.paths.SysPath, p.SysPath) << c.text;
  }
}

TEST(ParseMailerCtlTest, MissingNetMailDirectoryIsFatal) {
  const struct {
    MailerKind mailer;
    const char* text;
  } cases[] = {{kT, ""}, {kSf, "MAIL_OUT C:\\M\r\n"}, {kT, "MAIL_OUT   ;x\r\n"}, {kT, "MAIL_OUT"}};
  for (const auto& c : cases) {
    try {
      ParseMailerCtl(c.text, c.mailer);
      ADD_FAILURE() << c.text;
    } catch (const common::Fatal& f) {
      EXPECT_EQ("NetMail variable not specified.", f.message) << c.text;
    }
  }
}

TEST(ReadMailerCtlTest, OpenAndReadFailuresAreFatal) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX host only: the expected texts are POSIX host paths and reasons";
#endif
  testing_support::ScopedTempDir dir;
  testing_support::WriteHostFile(dir.Path("t-mail.ctl"), "MAIL_OUT C:\\M\r\n");
  testing_support::WriteHostFile(dir.Path("empty.ctl"), "; nothing\r\n");
  platform::TestEnv env(dir.path());
  EXPECT_EQ("C:\\M\\", ReadMailerCtl(env, kT, "T-MAIL.CTL").NetMailDir);
  for (unsigned op : {platform::kOpOpen, platform::kOpRead}) {
    env.FailAt(op, 1);
    try {
      ReadMailerCtl(env, kT, "t-mail.ctl");
      ADD_FAILURE();
    } catch (const common::Fatal& f) {
      EXPECT_EQ("Error reading mailer CTL.", f.message);
    }
  }
  try {
    ReadMailerCtl(env, kT, "none.ctl");
    ADD_FAILURE();
  } catch (const common::Fatal& f) {
    EXPECT_EQ("Error reading mailer CTL.", f.message);
    EXPECT_EQ("none.ctl -> " + dir.path() + "/none.ctl: No such file or directory", f.detail);
  }
  // The detail of a file that names no NetMail directory names the file.
  try {
    ReadMailerCtl(env, kT, "empty.ctl");
    ADD_FAILURE();
  } catch (const common::Fatal& f) {
    EXPECT_EQ("NetMail variable not specified.", f.message);
    EXPECT_EQ("empty.ctl -> " + dir.path() + "/empty.ctl: no Mail_Out line with a value", f.detail);
  }
}

}  // namespace
}  // namespace fido
