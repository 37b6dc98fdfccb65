#include "fido/mailer_ctl.h"

#include <gtest/gtest.h>

#include "common/fatal_error.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace fido {
namespace {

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
    const char* mailer;
    const char* text;
    MailerPaths paths;
  } cases[] = {
      {"SF-MAIL", "   netmail    c:\\fido\\mail   ; where mail lives\r\n",
       {"C:\\FIDO\\MAIL\\", "", "", ""}},
      {"sf-mail", "NetMail C:\\MAIL\\\r\nFile_Boxes C:\\BOXES\r\n", {"C:\\MAIL\\", "C:\\BOXES\\", "", ""}},
      {"SF-MAIL", "\tNETMAIL C:\\A\r\nNETMAIL\tC:\\B\r\nNETMAILDIR C:\\C\r\nNETMAIL C:\\D\r\n",
       {"C:\\D\\", "", "", ""}},
      {"SF-MAIL", "NETMAIL C:\\A\r\nMAIL_OUT C:\\B\r\nFILEBOXES C:\\X\r\nSUBSTLIST S\r\nSYS_PATH C:\\T",
       {"C:\\A\\", "", "", ""}},
      {"T-MAIL", "NETMAIL C:\\A\r\nMAIL_OUT C:\\B\r\n", {"C:\\B\\", "", "", ""}},
      {"T-MAIL", "FILE_BOXES C:\\X\r\nFILEBOXES C:\\Y\r\nMAIL_OUT C:\\M\r\n", {"C:\\M\\", "C:\\Y\\", "", ""}},
      {"T-MAIL", "MAIL_OUT C:\\M\r\nFILEBOXES C:\\Y\r\nSUBSTLIST subst.lst\r\nSYS_PATH c:\\tmail\r\nMAIL_OUT C:\\Z\r\n",
       {"C:\\M\\", "C:\\Y\\", "SUBST.LST", "C:\\TMAIL\\"}},
      {"T-MAIL", "MAIL_OUT C:\\M\r\nFILEBOXES C:\\Y\r\nFILEBOXES    \r\n", {"C:\\M\\", "", "", ""}},
      {"T-MAIL", "MAIL_OUT C:\\M\r\nFILEBOXES\r\n     \r\n", {"C:\\M\\", "", "", ""}},
      {"T-MAIL", "MAIL_OUT C:\\M\nFILEBOXES C:\\Y\n", {"C:\\M\\", "C:\\Y\\", "", ""}},
      {"T-MAIL", "MAIL_OUT C:\\M\r\n\x1aSYS_PATH C:\\T\r\n", {"C:\\M\\", "", "", ""}},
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
    const char* mailer;
    const char* text;
  } cases[] = {{"T-MAIL", ""}, {"SF-MAIL", "MAIL_OUT C:\\M\r\n"}, {"T-MAIL", "MAIL_OUT   ;x\r\n"},
               {"T-MAIL", "MAIL_OUT"}};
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
  testing_support::ScopedTempDir dir;
  testing_support::WriteHostFile(dir.Path("t-mail.ctl"), "MAIL_OUT C:\\M\r\n");
  platform::TestEnv env(dir.path());
  EXPECT_EQ("C:\\M\\", ReadMailerCtl(env, "T-Mail", "T-MAIL.CTL").NetMailDir);
  for (unsigned op : {platform::kOpOpen, platform::kOpRead}) {
    env.FailAt(op, 1);
    try {
      ReadMailerCtl(env, "T-Mail", "t-mail.ctl");
      ADD_FAILURE();
    } catch (const common::Fatal& f) {
      EXPECT_EQ("Error reading mailer CTL.", f.message);
    }
  }
  try {
    ReadMailerCtl(env, "T-Mail", "none.ctl");
    ADD_FAILURE();
  } catch (const common::Fatal& f) {
    EXPECT_EQ("Error reading mailer CTL.", f.message);
  }
}

}  // namespace
}  // namespace fido
