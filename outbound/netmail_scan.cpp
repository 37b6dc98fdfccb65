#include "outbound/netmail_scan.h"

#include <array>
#include <memory>

#include "common/fatal_error.h"
#include "outbound/msg_reader.h"

namespace outbound {

namespace {

constexpr std::array<std::string_view, 7> kArcMailDayCodes = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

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
      common::FatalError("Error checking " + word + ".");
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
  std::unique_ptr<platform::Listing> listing;
  platform::DirEntry entry;
  platform::Status s = env.OpenListing(net_mail_dir + "*.msg", kMask, &listing);
  if (s.ok()) s = listing->Next(&entry);
  if (s.code == platform::Code::kNoMatch) common::FatalError("NetMail directory is empty!");
  while (s.code != platform::Code::kEnd) {
    if (!s.ok()) common::FatalError("Error scanning NetMail directory.");
    ScanOne(env, net_mail_dir + entry.name, entry, table);
    s = listing->Next(&entry);
  }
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

bool IsArcMailName(std::string_view name) {
  const std::size_t dir_end = name.find_last_of("\\:");
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (dir_end != std::string_view::npos && dot < dir_end)) return false;
  const std::string_view code = name.substr(dot + 1, 2);
  for (std::string_view day : kArcMailDayCodes) {
    if (code == day) return true;
  }
  return false;
}

}  // namespace outbound
