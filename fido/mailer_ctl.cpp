#include "fido/mailer_ctl.h"

#include <memory>
#include <span>

#include "common/fatal_error.h"
#include "common/line_reader.h"
#include "common/text.h"

namespace fido {

namespace {

struct Keyword {
  std::string_view text;  // includes the space that must follow it
  std::string MailerPaths::*setting;
};

constexpr Keyword kTMailKeywords[] = {
    {"MAIL_OUT ", &MailerPaths::NetMailDir},  {"FILE_BOXES ", &MailerPaths::FileBoxDir},
    {"FILEBOXES ", &MailerPaths::FileBoxDir}, {"SUBSTLIST ", &MailerPaths::SubstList},
    {"SYS_PATH ", &MailerPaths::SysPath},
};
constexpr Keyword kSfMailKeywords[] = {
    {"NETMAIL ", &MailerPaths::NetMailDir},
    {"FILE_BOXES ", &MailerPaths::FileBoxDir},
};

void EndWithSeparator(std::string& dir) {
  if (!dir.empty() && dir.back() != '\\') dir.push_back('\\');
}

}  // namespace

bool ParseMailerKind(std::string_view text, MailerKind* kind) {
  const std::string mailer = common::UpperCopy(text);
  if (mailer == "T-MAIL") {
    *kind = MailerKind::kTMail;
  } else if (mailer == "SF-MAIL") {
    *kind = MailerKind::kSfMail;
  } else {
    return false;
  }
  return true;
}

std::string WordAt(std::string_view line, std::size_t position) {
  std::size_t i = position > 0 ? position - 1 : 0;
  while (i < line.size() && line[i] == ' ') ++i;
  std::string word;
  while (i < line.size() && line[i] != ' ' && line[i] != ';') word.push_back(line[i++]);
  return word;
}

MailerPaths ParseMailerCtl(std::string_view text, MailerKind mailer, std::string_view source) {
  const bool tmail = mailer == MailerKind::kTMail;
  const std::span<const Keyword> keywords =
      tmail ? std::span<const Keyword>(kTMailKeywords) : std::span<const Keyword>(kSfMailKeywords);
  MailerPaths paths;
  common::LineReader reader(text);
  std::string line;
  bool complete = false;
  do {
    reader.Next(&line);
    common::TrimLeadingBlanks(line);
    common::UpStr(line);
    for (const Keyword& k : keywords) {
      if (line.starts_with(k.text)) paths.*k.setting = WordAt(line, k.text.size() + 1);
    }
    complete = !paths.NetMailDir.empty() && !paths.FileBoxDir.empty() &&
               (!tmail || (!paths.SubstList.empty() && !paths.SysPath.empty()));
  } while (!reader.AtEnd() && !complete);

  if (paths.NetMailDir.empty()) {
    std::string detail = tmail ? "no Mail_Out line with a value" : "no NetMail line with a value";
    if (!source.empty()) detail = std::string(source) + ": " + detail;
    common::FatalError("NetMail variable not specified.", detail);
  }
  EndWithSeparator(paths.NetMailDir);
  EndWithSeparator(paths.FileBoxDir);
  EndWithSeparator(paths.SysPath);
  return paths;
}

MailerPaths ReadMailerCtl(platform::Env& env, MailerKind mailer, std::string_view ctl_name) {
  std::string text;
  const platform::Status s = platform::ReadWholeFile(env, ctl_name, &text);
  if (!s.ok()) common::FatalError("Error reading mailer CTL.", common::PathDetail(ctl_name, s.message));
  return ParseMailerCtl(text, mailer, common::PathDetail(ctl_name, env.HostPathText(ctl_name)));
}

}  // namespace fido
