#include "fido/fidoconfig_lines.h"

#include <gtest/gtest.h>

#include <map>

#include "common/fatal_error.h"
#include "common/text.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace fido {
namespace {

using testing_support::WriteHostFile;

class FidoLinesTest : public ::testing::Test {
 protected:
  FidoLinesTest() : env_(dir_.path()) {}

  void Write(const std::string& relative, const std::string& text) { WriteHostFile(dir_.Path(relative), text); }

  // The lines passed on, each "KEYWORD VALUE @ FILE LINE".
  std::string Lines(const std::string& path, std::string_view os = "UNIX") {
    std::string lines;
    ReadFidoLines(
        env_, path, os, [&](std::string_view keyword, std::string_view value, const std::string& file, int line) {
          lines += std::string(keyword) + " " + std::string(value) + " @ " + file + " " + std::to_string(line) + "\n";
        });
    return lines;
  }
  // The value of the last Outbound line passed on.
  std::string OutboundOf(const std::string& path) {
    std::string outbound;
    ReadFidoLines(env_, path, "UNIX", [&](std::string_view keyword, std::string_view value, const std::string&, int) {
      if (common::EqualsIgnoreCase(keyword, "Outbound")) outbound = value;
    });
    return outbound;
  }
  std::string FatalOf(const std::string& path) {
    try {
      Lines(path);
    } catch (const common::Fatal& fatal) {
      return fatal.message;
    }
    return "";
  }

  testing_support::ScopedTempDir dir_;
  platform::TestEnv env_;
};

TEST_F(FidoLinesTest, KeywordLinesWithTheirPlaces) {
  Write("etc/config",
        "# comment\n"
        "\n"
        "  Address   2:5020/1  \n"
        "if [OS]==WIN\n"
        "  Outbound c:\\fido\\out\n"
        "else\n"
        "  Outbound /var/fido/out\n"
        "endif\n"
        "EchoArea A /b \\\n"
        "  2:5020/2\n"
        "include links\n"
        "Sysop done\n");
  Write("etc/links", "Link Uplink\nAka 2:5020/2\n");
  EXPECT_EQ(
      "Address 2:5020/1 @ etc/config 3\n"
      "Outbound /var/fido/out @ etc/config 7\n"
      "EchoArea A /b   2:5020/2 @ etc/config 9\n"
      "Link Uplink @ etc/links 1\n"
      "Aka 2:5020/2 @ etc/links 2\n"
      "Sysop done @ etc/config 12\n",
      Lines("etc/config"));
  EXPECT_NE(std::string::npos, Lines("etc/config", "WIN").find("Outbound c:\\fido\\out @ etc/config 5\n"));
}

// Each text is a whole file; what its Outbound line ends up naming shows
// how the preprocessor read it.
TEST_F(FidoLinesTest, Preprocessor) {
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
    EXPECT_EQ(c.outbound, OutboundOf("c")) << c.text;
  }
}

TEST_F(FidoLinesTest, IncludeDepth) {
  // Eight levels below the file read are read; a ninth is an error.
  for (int i = 0; i < 9; ++i) Write(std::to_string(i), "include " + std::to_string(i + 1) + "\n");
  Write("9", "Outbound /deep\n");
  EXPECT_EQ("Error in 8 line 1: includes nested too deep at 9.", FatalOf("0"));
  EXPECT_EQ("/deep", OutboundOf("1"));
}

TEST_F(FidoLinesTest, IncludedFilesShareVariablesAndConditions) {
  // What an included file sets holds after it, and an if it opens is
  // closed by the file that included it.
  Write("c",
        "set p=/one\ninclude part\nset p=/two\nif a==b\ninclude part\nendif\n"
        "include open\nOutbound /hidden\nendif\nTicOutbound [p][seen]\n");
  Write("part", "set seen=[seen]x\n");
  Write("open", "if [seen]==y\n");
  EXPECT_EQ("TicOutbound /twox @ c 10\n", Lines("c"));
}

TEST_F(FidoLinesTest, ErrorsNameTheFileAndLine) {
  const struct {
    std::map<std::string, std::string> files;  // the first read is "c"
    std::string message;
  } cases[] = {
      {{{"c", "Outbound /a\nName `hostname`\n"}}, "Error in c line 2: a backtick command is never run."},
      {{{"c", "set v=x\nOutbound /a \\\n [v]`id`\n"}}, "Error in c line 2: a backtick command is never run."},
      {{{"c", "if `uname`==Linux\nendif\n"}}, "Error in c line 1: a backtick command is never run."},
      {{{"c", "include d/inc\n"}, {"d/inc", "\n\nAddress 2:5020/1\nset x=`id`\n"}},
       "Error in d/inc line 4: a backtick command is never run."},
      {{{"c", "include a\n"}, {"a", "include b\n"}, {"b", "# b\ninclude A\n"}},
       "Error in b line 2: include loop at A."},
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
      {{{"none", ""}}, "Error reading mailer CTL."},
  };
  for (const auto& c : cases) {
    testing_support::ScopedTempDir dir;
    for (const auto& [name, text] : c.files) WriteHostFile(dir.Path(name), text);
    platform::TestEnv env(dir.path());
    std::string message;
    try {
      ReadFidoLines(env, "c", "UNIX", [](std::string_view, std::string_view, const std::string&, int) {});
    } catch (const common::Fatal& fatal) {
      message = fatal.message;
    }
    EXPECT_EQ(c.message, message) << c.files.begin()->second;
  }
}

}  // namespace
}  // namespace fido
