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
      {"link a\npause earea\npause farea\n", BundleNameStyle::kUnset, false, LinkFlavour::kUnset, LinkFlavour::kUnset,
       true, true, false},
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
      {{{"c", "Address\n"}}, "Error in c line 1: Address needs an address."},
      {{{"c", "Address 2:5020\n"}}, "Error in c line 1: Address 2:5020 is not an address."},
      {{{"c", "Outbound\n"}}, "Error in c line 1: Outbound needs a path."},
      {{{"c", "Outbound /a\nOUTBOUND /b\n"}}, "Error in c line 2: OUTBOUND is given twice."},
      {{{"c", "FileBoxesDir /a\nfileboxesdir /b\n"}}, "Error in c line 2: fileboxesdir is given twice."},
      {{{"c", "BundleNameStyle fancy\n"}},
       "Error in c line 1: BundleNameStyle fancy is none of TIMESTAMP, ADDRDIFF, ADDRDIFFALWAYS, AMIGA, ADDRSCRC32, "
       "ADDRSCRC32ALWAYS."},
      {{{"c", "SeparateBundles maybe\n"}},
       "Error in c line 1: SeparateBundles maybe is none of ON, YES, 1, OFF, NO, 0."},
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
      {"env/myconf", both, "env/myconf"}, {"", both, "etc/fido/config"},
      {"", second, "usr/fido/config"},    {"env/gone", second, "usr/fido/config"},
      {"env/gone", none, "env/config"},  // "config" beside the file that is not there
      {"gone/myconf", none, ""},          {"", none, ""},
  };
  for (const auto& c : cases) {
    env_.SetEnvVar("FIDOCONFIG", c.fidoconfig);
    EXPECT_EQ(c.found, FindFidoConfig(env_, c.places)) << c.fidoconfig;
  }
}

}  // namespace
}  // namespace fido
