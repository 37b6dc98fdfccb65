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

std::string WordAt(std::string_view line, std::size_t position) {
  std::size_t i = position > 0 ? position - 1 : 0;
  while (i < line.size() && line[i] == ' ') ++i;
  std::string word;
  while (i < line.size() && line[i] != ' ' && line[i] != ';') word.push_back(line[i++]);
  return word;
}

MailerPaths ParseMailerCtl(std::string_view text, std::string_view mailer_type) {
  const bool tmail = common::UpperCopy(mailer_type) == "T-MAIL";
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

  if (paths.NetMailDir.empty()) common::FatalError("NetMail variable not specified.");
  EndWithSeparator(paths.NetMailDir);
  EndWithSeparator(paths.FileBoxDir);
  EndWithSeparator(paths.SysPath);
  return paths;
}

MailerPaths ReadMailerCtl(platform::Env& env, std::string_view mailer_type, std::string_view ctl_name) {
  std::string text;
  if (!platform::ReadWholeFile(env, ctl_name, &text).ok()) common::FatalError("Error reading mailer CTL.");
  return ParseMailerCtl(text, mailer_type);
}

}  // namespace fido
