#include "outbound/netmail_scan.h"

#include "common/fatal_error.h"
#include "outbound/msg_reader.h"
#include "outbound/named_file.h"
#include "outbound/names.h"
#include "outbound/out_files.h"

namespace outbound {

namespace {

// The size of the file that an attach subject names, 0 when it (or its
// directory) does not exist; *missing is then true and *host_path where it
// was looked for, else *host_path is the name the host stores and *date
// the file's last write.
std::uint64_t AttachedFileSize(platform::Env& env, std::string_view word, bool* missing, std::string* host_path,
                               std::int32_t* date) {
  *missing = true;
  if (word.empty()) return 0;  // two blanks in a row, or a blank at the start
  platform::DirEntry entry;
  if (!FindNamedFile(env, word, &entry, host_path)) return 0;
  *missing = false;
  *host_path = std::move(entry.name);
  *date = EntryDate(entry);
  return entry.size;
}

// A message's flavour by its attribute bits: Hold wins over Crash (the
// mail waits for the link to poll either way).
results::Flavour MessageFlavour(std::uint16_t attribute) {
  if (attribute & fido::kAttrHold) return results::Flavour::kHold;
  if (attribute & fido::kAttrCrash) return results::Flavour::kCrash;
  return results::Flavour::kNormal;
}

// Reads and, when it is outbound, accounts one listed message file.
// `header` is any MsgHeader; it is read anew (kept by the caller so that its
// strings are not made anew for every message).
void ScanOne(platform::Env& env, const std::string& path, const platform::DirEntry& entry, fido::MsgHeader& header,
             results::LinkTable& table, results::HealthSink& health) {
  // An empty file is passed over (when the listing tells its size, without
  // being opened).
  if (entry.described && entry.size == 0) return;
  std::string why;
  if (!ReadMessage(env, path, &header, &entry, &why)) {
    if (!why.empty()) health.UnreadableMessage(path, std::move(why));
    return;
  }
  if (header.Subject == "Poll") {
    health.PassedOverPoll();
    return;
  }
  if (header.Attribute & fido::kAttrSent) {
    health.PassedOverSent();
    return;
  }
  AccountMessage(env, header, table, health, path);
}

}  // namespace

void ScanNetMail(platform::Env& env, const std::string& net_mail_dir, results::LinkTable& table, results::HealthSink& health) {
  // Each message is opened and asked for its size and date: the listing
  // need not look them up first.
  constexpr std::uint8_t kMask =
      platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrArchive | platform::kListNamesOnly;
  std::string path;  // one buffer for every message's path
  fido::MsgHeader header;
  const platform::Status s =
      platform::ForEachEntry(env, net_mail_dir + "*.msg", kMask, [&](const platform::DirEntry& entry) {
        path.assign(net_mail_dir).append(entry.name);
        ScanOne(env, path, entry, header, table, health);
        return true;
      });
  // A node whose mail has all gone out has no message left: a notice, and
  // the other outbounds are still counted.
  if (s.code == platform::Code::kNoMatch) return env.WriteLine("NetMail directory is empty!");
  if (!s.ok()) common::FatalError("Error scanning NetMail directory.", common::PathDetail(net_mail_dir, s.message));
}

void AccountMessage(platform::Env& env, const fido::MsgHeader& header, results::LinkTable& table, results::HealthSink& health,
                    const std::string& message_file) {
  results::LinkTotals& link = table.FindOrAddLink(header.DestAddr);
  if (header.Date < link.OldestDate) link.OldestDate = header.Date;
  link.Dated = true;
  const results::Flavour flavour = MessageFlavour(header.Attribute);
  if (!(header.Attribute & fido::kAttrFileAttached)) {
    link.NetMail += static_cast<std::int64_t>(header.Size);
    link.Ages.Add(flavour, results::ItemKind::kMessage, header.Date, static_cast<std::int64_t>(header.Size));
    return;
  }
  link.Ages.Add(flavour, results::ItemKind::kMessage, header.Date, 0);
  // The subject lists the attached files, separated by single blanks.
  std::string_view subject = header.Subject;
  do {
    const std::size_t blank = subject.find(' ');
    const std::string_view word = subject.substr(0, blank);
    subject.remove_prefix(blank == std::string_view::npos ? subject.size() : blank + 1);
    bool missing = false;
    std::string host_path;
    std::int32_t date = 0;
    const auto size = static_cast<std::int64_t>(AttachedFileSize(env, word, &missing, &host_path, &date));
    if (!missing) link.Ages.Add(flavour, results::ItemKind::kAttachedFile, date, size);
    if (missing) {
      health.MissingAttachment(word, std::move(host_path), message_file, header.DestAddr);
    } else {
      health.NamedFile(word, host_path, true);
    }
    if (IsArcMailName(word)) {
      link.ArcMail += size;
    } else {
      link.Files += size;
    }
  } while (!subject.empty());
}

}  // namespace outbound
