#include "outbound/netmail_scan.h"

#include "common/fatal_error.h"
#include "outbound/msg_reader.h"
#include "outbound/names.h"

namespace outbound {

namespace {

// The size of the file that an attach subject names, 0 when it (or its
// directory) does not exist.
std::uint64_t AttachedFileSize(platform::Env& env, const std::string& word) {
  if (word.empty()) return 0;  // two blanks in a row, or a blank at the start
  platform::DirEntry entry;
  const platform::Status s = platform::FindFirstFile(env, word, &entry);
  switch (s.code) {
    case platform::Code::kOk:
      return entry.size;
    case platform::Code::kNoMatch:
    case platform::Code::kFileNotFound:
    case platform::Code::kPathNotFound:
      return 0;
    default:
      common::FatalError("Error checking " + word + ".", common::PathDetail(word, s.message));
  }
}

// Reads and, when it is outbound, accounts one listed message file.
void ScanOne(platform::Env& env, const std::string& path, const platform::DirEntry& entry, LinkTable& table) {
  if (entry.size == 0) return;
  fido::MsgHeader header;
  if (!ReadMessage(env, path, &header, &entry)) return;
  if (header.Subject == "Poll") return;
  if (header.Attribute & fido::kAttrSent) return;
  AccountMessage(env, header, table);
}

}  // namespace

void ScanNetMail(platform::Env& env, const std::string& net_mail_dir, LinkTable& table) {
  constexpr std::uint8_t kMask = platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrArchive;
  const platform::Status s =
      platform::ForEachEntry(env, net_mail_dir + "*.msg", kMask, [&](const platform::DirEntry& entry) {
        ScanOne(env, net_mail_dir + entry.name, entry, table);
        return true;
      });
  if (s.code == platform::Code::kNoMatch) {
    common::FatalError("NetMail directory is empty!", common::PathDetail(net_mail_dir + "*.msg", s.message));
  }
  if (!s.ok()) common::FatalError("Error scanning NetMail directory.", common::PathDetail(net_mail_dir, s.message));
}

void AccountMessage(platform::Env& env, fido::MsgHeader& header, LinkTable& table) {
  LinkTotals& link = table.FindOrAddLink(header.DestAddr);
  if (header.Date < link.OldestDate) link.OldestDate = header.Date;
  if (!(header.Attribute & fido::kAttrFileAttached)) {
    link.NetMail += static_cast<std::int64_t>(header.Size);
    return;
  }
  // The subject lists the attached files, separated by single blanks.
  std::string& subject = header.Subject;
  do {
    const std::size_t blank = subject.find(' ');
    const std::string word = subject.substr(0, blank);
    subject.erase(0, blank == std::string::npos ? subject.size() : blank + 1);
    const auto size = static_cast<std::int64_t>(AttachedFileSize(env, word));
    if (IsArcMailName(word)) {
      link.ArcMail += size;
    } else {
      link.Files += size;
    }
  } while (!subject.empty());
}

}  // namespace outbound
