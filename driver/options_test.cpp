#include "driver/options.h"

#include <gtest/gtest.h>

namespace driver {
namespace {

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text;
}

TEST(OptionsTest, Accepted) {
  const struct {
    std::vector<std::string> args;
    const char* config;  // null: not given
    bool dry_run, verbose, quiet, help, version;
  } cases[] = {
      {{}, nullptr, false, false, false, false, false},
      {{"-n"}, nullptr, true, false, false, false, false},
      {{"--dry-run", "--verbose", "--quiet"}, nullptr, true, true, true, false, false},
      {{"-nvq"}, nullptr, true, true, true, false, false},
      {{"-h"}, nullptr, false, false, false, true, false},
      {{"--help"}, nullptr, false, false, false, true, false},
      {{"-V"}, nullptr, false, false, false, false, true},
      {{"--version"}, nullptr, false, false, false, false, true},
      {{"-c", "/node/tally.ctl"}, "/node/tally.ctl", false, false, false, false, false},
      {{"-c/node/tally.ctl"}, "/node/tally.ctl", false, false, false, false, false},
      {{"-nc", "x.ctl"}, "x.ctl", true, false, false, false, false},
      {{"-ncx.ctl", "-v"}, "x.ctl", true, true, false, false, false},
      {{"--config", "a b.ctl"}, "a b.ctl", false, false, false, false, false},
      {{"--config=a=b.ctl"}, "a=b.ctl", false, false, false, false, false},
      {{"--config="}, "", false, false, false, false, false},
      {{"-c", "-n"}, "-n", false, false, false, false, false},
      {{"-c", "a", "--config", "b"}, "b", false, false, false, false, false},
      {{"--conf", "x"}, "x", false, false, false, false, false},
      {{"--dry", "--verb", "--vers"}, nullptr, true, true, false, false, true},
      {{"-v", "--"}, nullptr, false, true, false, false, false},
  };
  for (const auto& c : cases) {
    Options o;
    std::string error;
    ASSERT_TRUE(ParseOptions(c.args, &o, &error)) << Joined(c.args) << ": " << error;
    EXPECT_EQ(c.config != nullptr, o.config.has_value()) << Joined(c.args);
    if (c.config != nullptr && o.config) {
      EXPECT_EQ(c.config, *o.config) << Joined(c.args);
    }
    EXPECT_EQ(c.dry_run, o.dry_run) << Joined(c.args);
    EXPECT_EQ(c.verbose, o.verbose) << Joined(c.args);
    EXPECT_EQ(c.quiet, o.quiet) << Joined(c.args);
    EXPECT_EQ(c.help, o.help) << Joined(c.args);
    EXPECT_EQ(c.version, o.version) << Joined(c.args);
  }
}

TEST(OptionsTest, Rejected) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-nx"}, "invalid option -- 'x'"},
      {{"extra-argument"}, "unexpected argument 'extra-argument'"},
      {{"-n", "extra"}, "unexpected argument 'extra'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--", "-n"}, "unexpected argument '-n'"},
      {{"--help", "stray"}, "unexpected argument 'stray'"},
      {{"-c"}, "option requires an argument -- 'c'"},
      {{"-n", "--config"}, "option '--config' requires an argument"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"--ver"}, "option '--ver' is ambiguous; possibilities: '--verbose' '--version'"},
      {{"--Help"}, "unrecognized option '--Help'"},
  };
  for (const auto& c : cases) {
    Options o;
    std::string error;
    EXPECT_FALSE(ParseOptions(c.args, &o, &error)) << Joined(c.args);
    EXPECT_EQ(c.error, error) << Joined(c.args);
  }
}

TEST(OptionsTest, HistoryCommand) {
  const struct {
    std::vector<std::string> args;  // after "history"
    bool ok;
    const char* config;   // "": not given
    const char* history;  // "": not given
    bool json;
    int runs;
    const char* link;
  } cases[] = {
      {{}, true, "", "", false, 24, ""},
      {{"2:5020/2", "--json"}, true, "", "", true, 24, "2:5020/2"},
      {{"-c", "/node/tally.ctl", "--runs", "5"}, true, "/node/tally.ctl", "", false, 5, ""},
      {{"-c/node/tally.ctl", "--history=h.db", "--", "-x"}, true, "/node/tally.ctl", "h.db", false, 24, "-x"},
      {{"--runs", "0"}, false, "", "", false, 24, ""},
      {{"--runs"}, false, "", "", false, 24, ""},
      {{"a", "b"}, false, "", "", false, 24, ""},
      {{"-n"}, false, "", "", false, 24, ""},
  };
  for (const auto& c : cases) {
    HistoryCommand command;
    std::string error;
    ASSERT_EQ(c.ok, ParseHistoryCommand(c.args, &command, &error)) << Joined(c.args) << ": " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(c.config, command.config.value_or("")) << Joined(c.args);
    EXPECT_EQ(c.history, command.history.value_or("")) << Joined(c.args);
    EXPECT_EQ(c.json, command.json) << Joined(c.args);
    EXPECT_EQ(c.runs, command.runs) << Joined(c.args);
    EXPECT_EQ(c.link, command.link) << Joined(c.args);
  }
  EXPECT_TRUE(IsHistoryCommand({"history", "2:5020/2"}));
  EXPECT_FALSE(IsHistoryCommand({"--history", "h.db"}));
}

}  // namespace
}  // namespace driver
