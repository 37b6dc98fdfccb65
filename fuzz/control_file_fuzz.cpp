// tally.ctl read from a file through LoadCtl, with its open or a read
// failing when the first input byte says so; the rest of the input is the
// file. A failed call must end the run with its documented message; a
// file read whole must keep exactly its significant lines, keyed by their first word, and every key
// (the settings' keys and the first words of the file's lines) must give
// the value that a small model of the rule below finds, or the documented
// error for a control character; TakeSettings must pass those values on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/fatal_error.h"
#include "driver/control_file.h"
#include "driver/settings.h"
#include "fuzz/check.h"
#include "fuzz/fuzz_dir.h"
#include "platform/test_env.h"

namespace {

using fuzz::Check;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Upper(x) == Upper(y);
         });
}

// The significant lines: the text up to a Ctrl-Z, cut at CR, LF or CR LF,
// without empty lines and lines that start with # % ' / or ;.
// A UTF-8 byte-order mark at the very start is no part of the first line.
std::vector<std::string> Lines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    const std::string_view line = text.substr(0, end);
    std::size_t skip = end;
    if (end < text.size()) skip += text.substr(end).starts_with("\r\n") ? 2 : 1;
    text.remove_prefix(skip);
    if (!line.empty() && std::string_view("#%'/;").find(line[0]) == std::string_view::npos) lines.emplace_back(line);
  }
  return lines;
}

// The value of `key`: on the last line that starts with the key (any
// letter case) and a space or tab, the word after the blanks, ended by a
// space, tab or ";", or the text in double quotes up to the closing quote
// or the line's end. Nothing when the value holds a control character.
std::optional<std::string> Value(const std::vector<std::string>& lines, std::string_view key) {
  std::string value;
  for (const std::string& line : lines) {
    const std::string_view l(line);
    if (l.size() <= key.size() || !SameLetters(l.substr(0, key.size()), key)) continue;
    if (l[key.size()] != ' ' && l[key.size()] != '\t') continue;
    const std::size_t from = std::min(l.find_first_not_of(" \t", key.size()), l.size());
    if (from < l.size() && l[from] == '"') {
      value = l.substr(from + 1, std::min(l.find('"', from + 1), l.size()) - from - 1);
    } else {
      value = l.substr(from, std::min(l.find_first_of(" \t;", from), l.size()) - from);
    }
  }
  if (std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; })) {
    return std::nullopt;
  }
  return value;
}

constexpr const char* kKeys[] = {"Mailer",    "MailerCtl",    "ReportSummary", "MSGReportSummary", "SQReportSummary",
                                 "ReportTen", "MSGReportTen", "SQReportTen",   "Address",          "Origin"};

}  // namespace

// The first byte: bits 0-1 the failing call (1 the open, 2 the Nth read),
// bits 2-3 that N less one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string& dir = fuzz::ScratchDir();
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  fuzz::WriteFile(dir + "/tally.ctl", text);
  platform::TestEnv env(dir);
  const int fail = data[0] & 3;
  if (fail == 1) env.FailAt(platform::kOpOpen, 1);
  if (fail == 2) env.FailAt(platform::kOpRead, 1 + ((data[0] >> 2) & 3));

  driver::ControlFile ctl;
  std::string fatal;
  try {
    ctl.LoadCtl(env, "TALLY.CTL");
  } catch (const common::Fatal& f) {
    fatal = f.message;
  }
  if (env.injected()) {
    Check(fatal == (fail == 1 ? "Configuration file not found!" : "Error reading configuration file"));
    return 0;
  }
  Check(fatal.empty());
  const std::vector<std::string> lines = Lines(text);
  Check(ctl.Entries().size() == lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Check(ctl.Entries()[i].key == lines[i].substr(0, std::min(lines[i].find_first_of(" \t"), lines[i].size())));
  }

  std::vector<std::string> keys(std::begin(kKeys), std::end(kKeys));
  for (std::size_t i = 0; i < std::min<std::size_t>(lines.size(), 4); ++i) {
    keys.push_back(lines[i].substr(0, std::min(lines[i].find_first_of(" \t"), lines[i].size())));
  }
  for (const std::string& key : keys) {
    if (key.empty()) continue;
    const std::optional<std::string> expected = Value(lines, key);
    try {
      const std::string value = ctl.Value(key);
      Check(expected && value == *expected);
    } catch (const common::Fatal& f) {
      Check(!expected && f.message == "Error in tally.ctl: the value of " + key + " holds a control character.");
    }
  }

  try {
    const driver::RunSettings s = driver::TakeSettings(ctl);
    std::string origin = *Value(lines, "Origin");
    std::replace(origin.begin(), origin.end(), '_', ' ');
    Check(s.mailer_type == *Value(lines, "Mailer") && s.own_address_text == *Value(lines, "Address"));
    Check(s.origin == origin && !origin.empty());
    Check(s.summary.file == *Value(lines, "ReportSummary"));
    Check(s.top_low_ten.squish_base == *Value(lines, "SQReportTen"));
  } catch (const common::Fatal& f) {
    const std::optional<std::string> mailer = Value(lines, "Mailer");
    if (mailer && mailer->empty()) Check(f.message == "Mailer type not specified.");
  }
  return 0;
}
