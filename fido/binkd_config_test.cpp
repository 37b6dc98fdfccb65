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
  EXPECT_EQ("Error in c/8.cfg line 1: includes nested too deep at c/9.cfg.", FatalOf("c/0.cfg"));
  const BinkdConfig config = ReadBinkdConfig(env_, "c/1.cfg");
  ASSERT_EQ(1u, config.domains.size());
  EXPECT_EQ("last", config.domains[0].name);
}

TEST_F(BinkdConfigTest, ErrorsNameTheFileAndLine) {
  Write("loop/a.cfg", "include b.cfg\n");
  Write("loop/b.cfg", "# the second file\ninclude A.CFG\n");
  Write("self.cfg", "include self.cfg\n");
  Write("missing.cfg", "\n\ninclude nothere.cfg\n");
  Write("nozone.cfg", "domain fidonet /outb\n");
  Write("badzone.cfg", "domain fidonet /outb x2\n");
  Write("zerozone.cfg", "domain fidonet /outb 0\n");
  // An error inside an included file names that file and its line.
  Write("inc/main.cfg", "address 2:5020/1@fidonet\ninclude nodes.inc\n");
  Write("inc/nodes.inc", "node 5020/2 - - - /box2\nnode 2:5020/x - - - /box3\n");
  Write("flavour.cfg", "address 2:5020/1\nnode 3 host pw x /box\n");
  Write("noaddress.cfg", "node 5020/3 host pw - /box\naddress 2:5020/1\n");
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"loop/a.cfg", "Error in loop/b.cfg line 2: include loop at loop/A.CFG."},
      {"self.cfg", "Error in self.cfg line 1: include loop at self.cfg."},
      {"missing.cfg", "Error in missing.cfg line 3: cannot read nothere.cfg."},
      {"nothere.cfg", "Error reading mailer CTL."},
      {"nozone.cfg", "Error in nozone.cfg line 1: domain fidonet needs a path and a zone."},
      {"badzone.cfg", "Error in badzone.cfg line 1: the zone x2 of domain fidonet is not a number 1 to 65535."},
      {"zerozone.cfg", "Error in zerozone.cfg line 1: the zone 0 of domain fidonet is not a number 1 to 65535."},
      {"inc/main.cfg", "Error in inc/nodes.inc line 2: node 2:5020/x is not an address."},
      {"flavour.cfg", "Error in flavour.cfg line 2: node 3: the flavour x is none of i, c, d, o, f, h."},
      {"noaddress.cfg",
       "Error in noaddress.cfg line 1: node 5020/3 is not a full address, and no address line stands before it."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.message, FatalOf(c.file)) << c.file;
}

// binkd's own sample configuration, with its aso and filebox lines in use
// and its paths written through an environment variable.
TEST_F(BinkdConfigTest, SampleConfiguration) {
  Write("binkd.conf",
        "domain fidonet %FTN%/outbound/fidonet 2\n"
        "domain fido        alias-for fidonet\n"
        "domain linuxnet %ftn%/outbound/linuxnet 110\n"
        "address 2:5047/999@fidonet 2:5020/999.1@fidonet\n"
        "address 618:100/10@micronet 110:220/1@linuxnet\n"
        "filebox   /mnt/fido/t-mail/boxes\n"
        "brakebox  %FTN%/longbox\n"
        "aso\n"
        "node 5047/888 - password\n"
        "node 5047/999 -md hostname;* password i %FTN%/personalboxes/to999 %FTN%/personalboxes/from999\n"
        "defnode -nd *\n");
  env_.SetEnvVar("FTN", "/home/fido/ftn");
  const BinkdConfig config = ReadBinkdConfig(env_, "binkd.conf");
  ASSERT_EQ(2u, config.domains.size());
  EXPECT_EQ("/home/fido/ftn/outbound/fidonet", config.domains[0].path);
  EXPECT_EQ("/home/fido/ftn/outbound/linuxnet", config.domains[1].path);
  EXPECT_EQ((std::vector<std::string>{"/mnt/fido/t-mail/boxes", "/home/fido/ftn/longbox"}), config.box_dirs);
  EXPECT_EQ((std::vector<std::string>{"/mnt/fido/t-mail/boxes"}), config.short_box_dirs);
  EXPECT_TRUE(config.aso);
  ASSERT_EQ(1u, config.node_boxes.size());
  EXPECT_EQ((FidoAddress{2, 5047, 999, 0}), config.node_boxes[0].address);
  EXPECT_EQ("/home/fido/ftn/personalboxes/to999", config.node_boxes[0].obox);
  EXPECT_EQ('i', config.node_boxes[0].flavour);
}

TEST_F(BinkdConfigTest, WithoutAsoOrBoxes) {
  Write("plain.cfg", "domain fidonet /outb 2\n# aso\nasoul x\n");
  const BinkdConfig config = ReadBinkdConfig(env_, "plain.cfg");
  EXPECT_FALSE(config.aso);
  EXPECT_TRUE(config.short_box_dirs.empty());
  EXPECT_TRUE(config.node_boxes.empty());
}

TEST_F(BinkdConfigTest, NodeOutboxes) {
  Write("nodes.cfg",
        "address 2:5020/1.0@fidonet\n"
        // Options, the -bw and -pipe values and "-" placeholders hold no field.
        "node 5020/2 -nr -bw 10k/20k -pipe \"ssh *H\" host.example pw - /box/2\n"
        "node 3 - - h /box/3 /in/3\n"
        "node .7 * - - /box/p7\n"
        "node 2:5020/4 host pw c -\n"  // no outbox
        "node 5020/2 - - - /box/2b\n"  // the later outbox of 5020/2 counts
        "node 5020/2 - - d\n"          // and a later flavour
        "node 5020/3 - - - -\n"        // "-" keeps 5020/3's outbox
        "node junk host pw q\n");      // without an outbox the line is binkd's business
  const BinkdConfig config = ReadBinkdConfig(env_, "nodes.cfg");
  const struct {
    FidoAddress address;
    const char* obox;
    char flavour;
  } expected[] = {
      {{2, 5020, 2, 0}, "/box/2b", 'd'},
      {{2, 5020, 3, 0}, "/box/3", 'h'},
      {{2, 5020, 1, 7}, "/box/p7", '-'},
  };
  ASSERT_EQ(std::size(expected), config.node_boxes.size());
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(expected[i].address, config.node_boxes[i].address) << i;
    EXPECT_EQ(expected[i].obox, config.node_boxes[i].obox) << i;
    EXPECT_EQ(expected[i].flavour, config.node_boxes[i].flavour) << i;
  }
}

TEST(ParseBinkdAddressTest, PartsLeftOutComeFromTheMainAddress) {
  const FidoAddress main{2, 5020, 1, 3};  // its point is never taken
  const struct {
    const char* text;
    bool with_main;
    bool ok;
    FidoAddress address;
  } cases[] = {
      {"2:5047/999", false, true, {2, 5047, 999, 0}},
      {"2:5047/999.3@fidonet", false, true, {2, 5047, 999, 3}},
      {"5047/999", false, false, {}},
      {"5047/999", true, true, {2, 5047, 999, 0}},
      {"999", true, true, {2, 5020, 999, 0}},
      {"999.4", true, true, {2, 5020, 999, 4}},
      {".4", true, true, {2, 5020, 1, 4}},
      {"3:5047/999", true, true, {3, 5047, 999, 0}},
      {"5047/999@fidonet", true, false, {}},  // a domain needs the zone
      {"2:5047/999@", true, false, {}},
      {"2:5047", true, false, {}},
      {"2:/999", true, false, {}},
      {"5047/", true, false, {}},
      {"99999", true, false, {}},
      {"5047/999x", true, false, {}},
      {"", true, false, {}},
      {".", true, false, {}},
  };
  for (const auto& c : cases) {
    FidoAddress address;
    EXPECT_EQ(c.ok, ParseBinkdAddress(c.text, c.with_main ? &main : nullptr, &address)) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.address, address) << c.text;
    }
  }
}

TEST_F(BinkdConfigTest, ExpandBinkdVars) {
  env_.SetEnvVar("FTN", "/home/fido");
  env_.SetEnvVar("EMPTY", "");
  const struct {
    const char* word;
    const char* expanded;
  } cases[] = {
      {"%FTN%/outb", "/home/fido/outb"},
      {"%ftn%/outb", "/home/fido/outb"},  // binkd looks the name up upper-cased
      {"x%FTN%y%FTN%", "x/home/fidoy/home/fido"},
      {"%UNSET%/outb", "/outb"},
      {"%EMPTY%", ""},
      {"100%%", "100%"},
      {"%FTN", "/home/fido"},  // a name may run to the end of the word
      {"50%", "50%"},
      {"no vars", "no vars"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expanded, ExpandBinkdVars(env_, c.word)) << c.word;
}

}  // namespace
}  // namespace fido
