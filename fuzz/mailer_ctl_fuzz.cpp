// The mailer control file read from a file through ReadMailerCtl, as the
// mailer that the first input byte names, with its open or a read failing
// when that byte says so; the rest of the input is the file. A failed call
// must end the run with "Error reading mailer CTL."; otherwise each path
// must be the one that a small model of the keyword rule below finds, and
// a file without a NetMail directory must end the run with its message.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/fatal_error.h"
#include "fido/mailer_ctl.h"
#include "fuzz/check.h"
#include "fuzz/fuzz_dir.h"
#include "platform/test_env.h"

namespace {

using fuzz::Check;

// The keywords, each followed by a space, and the path each one sets.
struct Rule {
  std::string_view keyword;
  int path;  // 0 NetMail, 1 file boxes, 2 substitution list, 3 system directory
};
constexpr Rule kTMail[] = {{"MAIL_OUT", 0}, {"FILE_BOXES", 1}, {"FILEBOXES", 1}, {"SUBSTLIST", 2}, {"SYS_PATH", 3}};
constexpr Rule kSfMail[] = {{"NETMAIL", 0}, {"FILE_BOXES", 1}};

// The paths: lines (text up to a Ctrl-Z, cut at CR, LF or CR LF, each
// kept to 255 bytes) without their leading spaces and upper-cased; a line
// that starts with a keyword and a space sets its path to the word after
// the spaces that follow, up to a space or ";"; a later line overrides an
// earlier one. Reading stops after the line that leaves every path set.
std::vector<std::string> Model(std::string_view text, bool tmail) {
  std::vector<std::string> paths(4);
  text = text.substr(0, text.find('\x1A'));
  bool complete = false;
  do {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    std::string line(text.substr(0, std::min<std::size_t>(end, 255)));
    std::size_t skip = end;
    if (end < text.size()) skip += text.substr(end).starts_with("\r\n") ? 2 : 1;
    text.remove_prefix(skip);
    line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
    for (char& c : line) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    const auto rules = tmail ? std::span<const Rule>(kTMail) : std::span<const Rule>(kSfMail);
    for (const Rule& r : rules) {
      if (!line.starts_with(r.keyword) || line.size() <= r.keyword.size() || line[r.keyword.size()] != ' ') continue;
      const std::size_t from = std::min(line.find_first_not_of(' ', r.keyword.size()), line.size());
      const std::size_t to = std::min(line.find_first_of(" ;", from), line.size());
      paths[static_cast<std::size_t>(r.path)] = line.substr(from, to - from);
    }
    complete = !paths[0].empty() && !paths[1].empty() && (!tmail || (!paths[2].empty() && !paths[3].empty()));
  } while (!text.empty() && !complete);
  return paths;
}

std::string Dir(std::string path) {
  if (!path.empty() && path.back() != '\\') path.push_back('\\');
  return path;
}

}  // namespace

// The first byte: bit 0 the mailer (T-Mail, SF-Mail); bits 1-2 the failing
// call (1 the open, 2 the Nth read), bits 3-4 that N less one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string& dir = fuzz::ScratchDir();
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  fuzz::WriteFile(dir + "/mailer.ctl", text);
  platform::TestEnv env(dir);
  const bool tmail = (data[0] & 1) == 0;
  const int fail = (data[0] >> 1) & 3;
  if (fail == 1) env.FailAt(platform::kOpOpen, 1);
  if (fail == 2) env.FailAt(platform::kOpRead, 1 + ((data[0] >> 3) & 3));

  const std::vector<std::string> expected = Model(text, tmail);
  try {
    const fido::MailerPaths p =
        fido::ReadMailerCtl(env, tmail ? fido::MailerKind::kTMail : fido::MailerKind::kSfMail, "MAILER.CTL");
    Check(!env.injected() && !expected[0].empty());
    Check(p.NetMailDir == Dir(expected[0]) && p.FileBoxDir == Dir(expected[1]));
    Check(p.SubstList == expected[2] && p.SysPath == Dir(expected[3]));
  } catch (const common::Fatal& f) {
    if (env.injected()) {
      Check(f.message == "Error reading mailer CTL.");
    } else {
      Check(expected[0].empty() && f.message == "NetMail variable not specified.");
    }
  }
  return 0;
}
