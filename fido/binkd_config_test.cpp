#include "fido/binkd_config.h"

#include <gtest/gtest.h>

#include "common/fatal_error.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace fido {
namespace {

using testing_support::WriteHostFile;

TEST(SplitBinkdWordsTest, BlanksQuotesAndComments) {
  const struct {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"domain fidonet /var/outb 2", {"domain", "fidonet", "/var/outb", "2"}},
      {"\tfilebox\t \"C:\\Program Files\\boxes\"  # where", {"filebox", "C:\\Program Files\\boxes"}},
      {"# domain x y 1", {}},
      {"include a#b", {"include", "a#b"}},  // "#" inside a word is part of it
      {"path \"unclosed quote", {"path", "unclosed quote"}},
      {"\"\" x", {"", "x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.words, SplitBinkdWords(c.line)) << c.line;
}

class BinkdConfigTest : public ::testing::Test {
 protected:
  BinkdConfigTest() : env_(dir_.path()) {}

  void Write(const std::string& relative, const std::string& text) { WriteHostFile(dir_.Path(relative), text); }
  std::string FatalOf(const std::string& path) {
    try {
      ReadBinkdConfig(env_, path);
    } catch (const common::Fatal& fatal) {
      return fatal.message;
    }
    return "";
  }

  testing_support::ScopedTempDir dir_;
  platform::TestEnv env_;
};

TEST_F(BinkdConfigTest, DomainsBoxesAndIncludes) {
  Write("conf/binkd.cfg",
        "# binkd configuration\r\n"
        "address 2:5020/1@fidonet\r\n"
        "Domain fidonet /var/spool/ftn/outb 2\r\n"
        "domain fido alias-for fidonet\r\n"
        "filebox \"/var/spool/ftn/file boxes\"\r\n"
        "include inc/more.inc\r\n"
        "inbound /var/spool/ftn/in\r\n");
  // Relative to the directory of the file that includes it.
  Write("conf/inc/more.inc",
        "DOMAIN othernet \"/var/spool/other outb\" 99  # a second network\n"
        "include deeper.inc\n"
        "brakebox /var/spool/ftn/brake\n");
  Write("conf/inc/deeper.inc", "domain third outb3 7\n");

  const BinkdConfig config = ReadBinkdConfig(env_, "conf/binkd.cfg");
  ASSERT_EQ(3u, config.domains.size());
  EXPECT_EQ("fidonet", config.domains[0].name);
  EXPECT_EQ("/var/spool/ftn/outb", config.domains[0].path);
  EXPECT_EQ(2, config.domains[0].default_zone);
  EXPECT_EQ("othernet", config.domains[1].name);
  EXPECT_EQ("/var/spool/other outb", config.domains[1].path);
  EXPECT_EQ(99, config.domains[1].default_zone);
  EXPECT_EQ("outb3", config.domains[2].path);
  EXPECT_EQ(7, config.domains[2].default_zone);
  EXPECT_EQ((std::vector<std::string>{"/var/spool/ftn/file boxes", "/var/spool/ftn/brake"}), config.box_dirs);
}

TEST_F(BinkdConfigTest, IncludeDepth) {
  // Eight levels below the first file are read; a ninth is an error.
  for (int i = 0; i < 9; ++i) {
    Write("c/" + std::to_string(i) + ".cfg", "include " + std::to_string(i + 1) + ".cfg\n");
  }
  Write("c/9.cfg", "domain last o 1\n");
  EXPECT_EQ("Includes nested too deep at c/9.cfg.", FatalOf("c/0.cfg"));
  const BinkdConfig config = ReadBinkdConfig(env_, "c/1.cfg");
  ASSERT_EQ(1u, config.domains.size());
  EXPECT_EQ("last", config.domains[0].name);
}

TEST_F(BinkdConfigTest, Errors) {
  Write("loop/a.cfg", "include b.cfg\n");
  Write("loop/b.cfg", "include A.CFG\n");
  Write("self.cfg", "include self.cfg\n");
  Write("missing.cfg", "include nothere.cfg\n");
  Write("nozone.cfg", "domain fidonet /outb\n");
  Write("badzone.cfg", "domain fidonet /outb x2\n");
  Write("zerozone.cfg", "domain fidonet /outb 0\n");
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"loop/a.cfg", "Include loop at loop/A.CFG."},
      {"self.cfg", "Include loop at self.cfg."},
      {"missing.cfg", "Error reading nothere.cfg."},
      {"nothere.cfg", "Error reading mailer CTL."},
      {"nozone.cfg", "Error in domain fidonet."},
      {"badzone.cfg", "Error in domain fidonet."},
      {"zerozone.cfg", "Error in domain fidonet."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.message, FatalOf(c.file)) << c.file;
}

}  // namespace
}  // namespace fido
