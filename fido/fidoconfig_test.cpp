#include "fido/fidoconfig.h"

#include <gtest/gtest.h>

#include <map>

#include "common/fatal_error.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace fido {
namespace {

using testing_support::WriteHostFile;

class FidoConfigTest : public ::testing::Test {
 protected:
  FidoConfigTest() : env_(dir_.path()) {}

  void Write(const std::string& relative, const std::string& text) { WriteHostFile(dir_.Path(relative), text); }
  std::string FatalOf(const std::string& path, const FidoConfigOptions& options = {}) {
    try {
      ReadFidoConfig(env_, path, options);
    } catch (const common::Fatal& fatal) {
      return fatal.message;
    }
    return "";
  }

  testing_support::ScopedTempDir dir_;
  platform::TestEnv env_;
};

// A node of two zones with a point, written as the husky manual describes
// fidoconfig: variables, conditionals, an included file of links with
// their defaults, file boxes named by address and given per link.
TEST_F(FidoConfigTest, NodeConfiguration) {
  Write("fido/config",
        "# fidoconfig of 2:5020/1\n"
        "set base=[configdir]spool\n"
        "version 1.9\n"
        "Name Example BBS\n"
        "Address 2:5020/1\n"
        "ADDRESS 3:633/10.0@othernet   # the second zone\n"
        "address 2:5020/1.5\n"
        "Outbound [base]/out\n"
        "tempOutbound [base]/tmp.out\n"
        "FileBoxesDir [base]/boxes\n"
        "SeparateBundles yes\n"
        "BundleNameStyle Amiga\n"
        "if [module]==htick\n"
        "  TicOutbound [base]/htick-only\n"
        "endif\n"
        "ifdef FTNBUSY\n"
        "  BusyFileDir [FTNBUSY]\n"
        "else\n"
        "  BusyFileDir [base]/busy\n"
        "endif\n"
        "EchoArea NET.LOCAL [base]/msgb/netlocal -b Squish 2:5020/2 \\\n"
        "    3:633/1\n"
        "include links\n"
        "if [OS]==UNIX\n"
        "  TicOutbound [base]/tic\n"
        "endif\n");
  Write("fido/links",
        "commentChar ;\n"
        "LinkDefaults\n"
        "  EchomailFlavour Hold\n"
        "  AutoPause 30\n"
        "  FileBox [base]/boxes/default   ; overridden by each link's own\n"
        "LinkDefaults end\n"
        "\n"
        "Link Uplink #2\n"
        "  Aka 2:5020/2\n"
        "  Flavour crash\n"
        "  FileBox [base]/boxes/uplink\n"
        "  FileBoxAlways\n"
        "\n"
        "Link Point Seven\n"
        "  Aka 2:5020/1.7\n"
        "  Pause\n"
        "  FileBox [base]/boxes/point7\n"
        "\n"
        "LinkDefaults destroy\n"
        "Link Zone Three Hub\n"
        "  Aka 3:633/1@othernet\n"
        "  Pause earea\n"
        "  NetmailFlavour direct\n"
        "  AutoPause 14\n");

  const FidoConfig config = ReadFidoConfig(env_, "fido/config");
  EXPECT_EQ((std::vector<FidoAddress>{{2, 5020, 1, 0}, {3, 633, 10, 0}, {2, 5020, 1, 5}}), config.addresses);
  EXPECT_EQ("fido/spool/out", config.outbound);
  EXPECT_EQ("fido/spool/tmp.out", config.temp_outbound);
  EXPECT_EQ("fido/spool/boxes", config.file_boxes_dir);
  EXPECT_TRUE(config.separate_bundles);
  EXPECT_EQ(BundleNameStyle::kAmiga, config.bundle_name_style);
  EXPECT_EQ("fido/spool/tic", config.tic_outbound);
  EXPECT_EQ("fido/spool/busy", config.busy_file_dir);

  ASSERT_EQ(3u, config.links.size());
  const FidoLink& uplink = config.links[0];
  EXPECT_EQ("Uplink #2", uplink.name);  // "#" not after a blank, and ";" now starts comments
  EXPECT_EQ((FidoAddress{2, 5020, 2, 0}), uplink.aka);
  EXPECT_TRUE(uplink.has_aka);
  EXPECT_EQ("fido/spool/boxes/uplink", uplink.file_box);
  EXPECT_TRUE(uplink.file_box_always);
  EXPECT_EQ(LinkFlavour::kCrash, uplink.netmail_flavour);
  EXPECT_EQ(LinkFlavour::kCrash, uplink.echomail_flavour);
  EXPECT_EQ(LinkFlavour::kCrash, uplink.fileecho_flavour);
  EXPECT_FALSE(uplink.echo_paused);
  EXPECT_EQ(30, uplink.auto_pause_days);
  EXPECT_EQ("fido/links", uplink.file);
  EXPECT_EQ(8, uplink.line);

  const FidoLink& point = config.links[1];
  EXPECT_EQ((FidoAddress{2, 5020, 1, 7}), point.aka);
  EXPECT_EQ("fido/spool/boxes/point7", point.file_box);
  EXPECT_FALSE(point.file_box_always);
  EXPECT_EQ(LinkFlavour::kUnset, point.netmail_flavour);
  EXPECT_EQ(LinkFlavour::kHold, point.echomail_flavour);  // from the defaults
  EXPECT_TRUE(point.echo_paused);
  EXPECT_TRUE(point.file_paused);
  EXPECT_EQ(30, point.auto_pause_days);

  const FidoLink& hub = config.links[2];  // after the defaults were destroyed
  EXPECT_EQ("Zone Three Hub", hub.name);
  EXPECT_EQ((FidoAddress{3, 633, 1, 0}), hub.aka);
  EXPECT_EQ("", hub.file_box);
  EXPECT_EQ(LinkFlavour::kDirect, hub.netmail_flavour);
  EXPECT_EQ(LinkFlavour::kUnset, hub.echomail_flavour);
  EXPECT_TRUE(hub.echo_paused);
  EXPECT_FALSE(hub.file_paused);
  EXPECT_EQ(14, hub.auto_pause_days);

  // The environment chooses the other branch.
  env_.SetEnvVar("FTNBUSY", "/run/fido/busy");
  EXPECT_EQ("/run/fido/busy", ReadFidoConfig(env_, "fido/config").busy_file_dir);
  // And the host the other one.
  EXPECT_EQ("", ReadFidoConfig(env_, "fido/config", FidoConfigOptions{"WIN"}).tic_outbound);
}

// Each text is a whole file; what its Outbound line ends up naming shows
// how the preprocessor read it.
TEST_F(FidoConfigTest, Preprocessor) {
  const struct {
    const char* text;
    const char* outbound;
  } cases[] = {
      {"outbound /a\n", "/a"},
      {"  OUTBOUND\t/a  \n", "/a"},
      {"Outbound /a b\n", "/a b"},  // a path is the rest of the line
      {"# Outbound /x\nOutbound /a\n", "/a"},
      {"Outbound /a # comment\n", "/a"},
      {"Outbound /a\t#\n", "/a"},
      {"Outbound /a#b\n", "/a#b"},
      {"Outbound /a #b\n", "/a #b"},  // "#" must stand alone
      {"Outbound /a# b\n", "/a# b"},
      {"commentChar ;\nOutbound /a # b ; c\n", "/a # b"},
      {"commentChar %\n% a comment\nOutbound /a\n", "/a"},
      {"Outbound /a \\\n/b\n", "/a /b"},
      {"Outbound /a \\\n  b \\\n c\n", "/a   b  c"},
      {"Outbound /a\\\n", "/a\\"},  // no blank before the backslash
      {"set d=/a\nOutbound [d]/b\n", "/a/b"},
      {"SET D = /a \nOutbound [d]/b\n", "/a/b"},
      {"set d=\"/a b\" rest\nOutbound [d]\n", "/a b"},
      {"set d=\"/a\\\"b\"\nOutbound [d]\n", "/a\\\"b"},
      {"set d=/a\nset d=\nOutbound /x[d]\n", "/x"},
      {"Outbound /x[nothing]y\n", "/xy"},
      {"Outbound [HOME]/out\n", "/home/fido/out"},
      {"set HOME=/elsewhere\nOutbound [home]/out\n", "/elsewhere/out"},
      {"Outbound /a[[]b]\n", "/a[b]"},
      {"Outbound /a[b\n", "/a[b"},
      {"Outbound /a[`]x[`]\n", "/a`x`"},
      {"Outbound /a`b\n", "/a`b"},
      {"Outbound [configdir]out\n", "out"},
      {"if [OS]==UNIX\nOutbound /unix\nelse\nOutbound /other\nendif\n", "/unix"},
      {"if [OS] == unix\nOutbound /unix\nendif\n", "/unix"},
      {"if [OS]!=UNIX\nOutbound /other\nelse\nOutbound /unix\nendif\n", "/unix"},
      {"if not [OS]==WIN\nOutbound /notwin\nendif\n", "/notwin"},
      {"if [OS]=~u*x\nOutbound /pattern\nendif\n", "/pattern"},
      {"if [OS]!~W?N\nOutbound /pattern\nendif\n", "/pattern"},
      {"if \"a==b\"==x\nOutbound /x\nelse\nOutbound /quoted\nendif\n", "/quoted"},
      {"if [module]==hpt\nOutbound /hpt\nelseif [OS]==WIN\nOutbound /win\nelseif [OS]==UNIX\nOutbound /unix\n"
       "elseif [OS]==UNIX\nOutbound /twice\nelse\nOutbound /else\nendif\n",
       "/unix"},
      {"if a==b\nif [OS]==UNIX\nOutbound /inner\nendif\nelse\nOutbound /outer\nendif\n", "/outer"},
      {"if a==b\nif bad expression\nset x=`cmd`\nelse\nendif\nendif\nOutbound /a\n", "/a"},
      {"ifdef HOME\nOutbound /home\nendif\n", "/home"},
      {"ifndef HOME\nOutbound /x\nelse\nOutbound /y\nendif\n", "/y"},
      {"ifdef NOT_SET_ANYWHERE\nOutbound /x\nendif\nOutbound /y\n", "/y"},
      {"set x=1\nifdef X\nOutbound /set\nendif\n", "/set"},
      {"set var=HOME\nifdef [var]\nOutbound /indirect\nendif\n", "/indirect"},
  };
  env_.SetEnvVar("HOME", "/home/fido");
  for (const auto& c : cases) {
    Write("c", c.text);
    EXPECT_EQ(c.outbound, ReadFidoConfig(env_, "c").outbound) << c.text;
  }
}

TEST_F(FidoConfigTest, KeywordValues) {
  const struct {
    const char* text;
    BundleNameStyle style;
    bool separate;
    LinkFlavour netmail;
    LinkFlavour fileecho;
    bool echo_paused;
    bool file_paused;
    bool box_always;
  } cases[] = {
      {"", BundleNameStyle::kUnset, false, LinkFlavour::kUnset, LinkFlavour::kUnset, false, false, false},
      {"bundleNameStyle addrDiff\nseparateBundles\nlink a\nnetmailFlavour Normal\nfileBoxAlways on\n",
       BundleNameStyle::kAddrDiff, true, LinkFlavour::kNormal, LinkFlavour::kUnset, false, false, true},
      {"bundleNameStyle ADDRSCRC32ALWAYS\nseparateBundles 1\nlink a\nfileEchoFlavour immediate\nfileBoxAlways 0\n",
       BundleNameStyle::kAddrsCrc32Always, true, LinkFlavour::kUnset, LinkFlavour::kImmediate, false, false, false},
      {"bundleNameStyle timestamp\nseparateBundles no\nlink a\nflavour hold\npause farea\n",
       BundleNameStyle::kTimeStamp, false, LinkFlavour::kHold, LinkFlavour::kHold, false, true, false},
      {"link a\npause on\npause off\nflavour direct\nnetmailflavour crash\n", BundleNameStyle::kUnset, false,
       LinkFlavour::kCrash, LinkFlavour::kDirect, false, false, false},
      {"link a\npause earea\npause farea\n", BundleNameStyle::kUnset, false, LinkFlavour::kUnset,
       LinkFlavour::kUnset, true, true, false},
      // After "LinkDefaults end" link keywords go on changing the last link.
      {"link a\nlinkdefaults\npause\nlinkdefaults end\nflavour crash\n", BundleNameStyle::kUnset, false,
       LinkFlavour::kCrash, LinkFlavour::kCrash, false, false, false},
  };
  for (const auto& c : cases) {
    Write("c", c.text);
    const FidoConfig config = ReadFidoConfig(env_, "c");
    EXPECT_EQ(c.style, config.bundle_name_style) << c.text;
    EXPECT_EQ(c.separate, config.separate_bundles) << c.text;
    if (config.links.empty()) continue;
    const FidoLink& link = config.links.back();
    EXPECT_EQ(c.netmail, link.netmail_flavour) << c.text;
    EXPECT_EQ(c.fileecho, link.fileecho_flavour) << c.text;
    EXPECT_EQ(c.echo_paused, link.echo_paused) << c.text;
    EXPECT_EQ(c.file_paused, link.file_paused) << c.text;
    EXPECT_EQ(c.box_always, link.file_box_always) << c.text;
  }
}

TEST_F(FidoConfigTest, ErrorsNameTheFileAndLine) {
  const struct {
    std::map<std::string, std::string> files;  // the first read is "c"
    std::string message;
  } cases[] = {
      {{{"c", "Outbound /a\nName `hostname`\n"}}, "Error in c line 2: a backtick command is never run."},
      {{{"c", "set v=x\nOutbound /a \\\n [v]`id`\n"}}, "Error in c line 2: a backtick command is never run."},
      {{{"c", "if `uname`==Linux\nendif\n"}}, "Error in c line 1: a backtick command is never run."},
      {{{"c", "include d/inc\n"}, {"d/inc", "\n\nAddress 2:5020/1\nset x=`id`\n"}},
       "Error in d/inc line 4: a backtick command is never run."},
      {{{"c", "include a\n"}, {"a", "include b\n"}, {"b", "# b\ninclude A\n"}}, "Error in b line 2: include loop at A."},
      {{{"c", "include c\n"}}, "Error in c line 1: include loop at c."},
      {{{"c", "\ninclude none\n"}}, "Error in c line 2: cannot read none."},
      {{{"c", "include\n"}}, "Error in c line 1: include needs a file name."},
      {{{"c", "else\n"}}, "Error in c line 1: else without its if."},
      {{{"c", "if a==a\nelse\nelse\nendif\n"}}, "Error in c line 3: else without its if."},
      {{{"c", "if a==a\nelse\nelseif b==b\nendif\n"}}, "Error in c line 3: elseif without its if."},
      {{{"c", "endif\n"}}, "Error in c line 1: endif without its if."},
      {{{"c", "if [OS]\nendif\n"}}, "Error in c line 1: if needs ==, !=, =~ or !~."},
      {{{"c", "ifdef\nendif\n"}}, "Error in c line 1: ifdef needs a name."},
      {{{"c", "set x\n"}}, "Error in c line 1: set needs NAME=VALUE."},
      {{{"c", "set =x\n"}}, "Error in c line 1: set needs NAME=VALUE."},
      {{{"c", "commentChar /\n"}}, "Error in c line 1: commentChar needs one of the characters !#$%;."},
      {{{"c", "Address\n"}}, "Error in c line 1: Address needs an address."},
      {{{"c", "Address 2:5020\n"}}, "Error in c line 1: Address 2:5020 is not an address."},
      {{{"c", "Outbound\n"}}, "Error in c line 1: Outbound needs a path."},
      {{{"c", "Outbound /a\nOUTBOUND /b\n"}}, "Error in c line 2: OUTBOUND is given twice."},
      {{{"c", "FileBoxesDir /a\nfileboxesdir /b\n"}}, "Error in c line 2: fileboxesdir is given twice."},
      {{{"c", "BundleNameStyle fancy\n"}},
       "Error in c line 1: BundleNameStyle fancy is none of TIMESTAMP, ADDRDIFF, ADDRDIFFALWAYS, AMIGA, ADDRSCRC32, "
       "ADDRSCRC32ALWAYS."},
      {{{"c", "SeparateBundles maybe\n"}}, "Error in c line 1: SeparateBundles maybe is none of ON, YES, 1, OFF, NO, 0."},
      {{{"c", "Link\n"}}, "Error in c line 1: Link needs a name."},
      {{{"c", "LinkDefaults now\n"}}, "Error in c line 1: LinkDefaults takes begin, end or destroy."},
      {{{"c", "Aka 2:5020/2\n"}}, "Error in c line 1: Aka stands outside a Link block."},
      {{{"c", "LinkDefaults\nLinkDefaults end\nPause\n"}}, "Error in c line 3: Pause stands outside a Link block."},
      {{{"c", "Link a\nAka 2:5020\n"}}, "Error in c line 2: Aka 2:5020 is not an address."},
      {{{"c", "Link a\nFileBox /a\nFileBox /b\n"}}, "Error in c line 3: FileBox is given twice for one link."},
      {{{"c", "Link a\nFlavour\n"}}, "Error in c line 2: Flavour needs one of NORMAL, HOLD, CRASH, DIRECT, IMMEDIATE."},
      {{{"c", "Link a\nPause always\n"}}, "Error in c line 2: Pause takes on, off, earea or farea."},
      {{{"c", "Link a\nAutoPause -1\n"}}, "Error in c line 2: AutoPause needs a number of days 0 to 65535."},
      {{{"c", "Link a\nAutoPause 65536\n"}}, "Error in c line 2: AutoPause needs a number of days 0 to 65535."},
      {{{"c", "Link a\nAutoPause\n"}}, "Error in c line 2: AutoPause needs a number of days 0 to 65535."},
      {{{"none", ""}}, "Error reading mailer CTL."},
  };
  for (const auto& c : cases) {
    testing_support::ScopedTempDir dir;
    for (const auto& [name, text] : c.files) WriteHostFile(dir.Path(name), text);
    platform::TestEnv env(dir.path());
    std::string message;
    try {
      ReadFidoConfig(env, "c");
    } catch (const common::Fatal& fatal) {
      message = fatal.message;
    }
    EXPECT_EQ(c.message, message) << c.files.begin()->second;
  }
}

TEST_F(FidoConfigTest, IncludeDepth) {
  // Eight levels below the file read are read; a ninth is an error.
  for (int i = 0; i < 9; ++i) Write(std::to_string(i), "include " + std::to_string(i + 1) + "\n");
  Write("9", "Outbound /deep\n");
  EXPECT_EQ("Error in 8 line 1: includes nested too deep at 9.", FatalOf("0"));
  EXPECT_EQ("/deep", ReadFidoConfig(env_, "1").outbound);
}

TEST_F(FidoConfigTest, IncludedFilesShareVariablesAndConditions) {
  // What an included file sets holds after it, and an if it opens is
  // closed by the file that included it.
  Write("c",
        "set p=/one\ninclude part\nset p=/two\nif a==b\ninclude part\nendif\n"
        "include open\nOutbound /hidden\nendif\nTicOutbound [p][seen]\n");
  Write("part", "set seen=[seen]x\n");
  Write("open", "if [seen]==y\n");
  const FidoConfig config = ReadFidoConfig(env_, "c");
  EXPECT_EQ("/twox", config.tic_outbound);
  EXPECT_EQ("", config.outbound);
}

TEST_F(FidoConfigTest, FindFidoConfig) {
  Write("env/myconf", "");
  Write("env/config", "");
  Write("etc/fido/config", "");
  Write("usr/fido/config", "");
  const std::string_view both[] = {"etc/fido/config", "usr/fido/config"};
  const std::string_view second[] = {"etc/none/config", "usr/fido/config"};
  const std::string_view none[] = {"etc/none/config"};
  const struct {
    const char* fidoconfig;  // $FIDOCONFIG; empty: unset
    std::span<const std::string_view> places;
    const char* found;
  } cases[] = {
      {"env/myconf", both, "env/myconf"},
      {"", both, "etc/fido/config"},
      {"", second, "usr/fido/config"},
      {"env/gone", second, "usr/fido/config"},
      {"env/gone", none, "env/config"},  // "config" beside the file that is not there
      {"gone/myconf", none, ""},
      {"", none, ""},
  };
  for (const auto& c : cases) {
    env_.SetEnvVar("FIDOCONFIG", c.fidoconfig);
    EXPECT_EQ(c.found, FindFidoConfig(env_, c.places)) << c.fidoconfig;
  }
}

}  // namespace
}  // namespace fido
