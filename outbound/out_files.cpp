#include "outbound/out_files.h"

#include <algorithm>

#include "common/dos_date.h"
#include "common/fatal_error.h"
#include "outbound/named_file.h"
#include "outbound/names.h"

namespace outbound {

namespace {

void LowerOldestDate(results::LinkTotals& link, std::int32_t date) {
  link.OldestDate = std::min(link.OldestDate, date);
  link.Dated = true;
}

void AccountFlowFile(platform::Env& env, const std::string& text, const std::string& flow_path, results::LinkTotals& link,
                     results::Flavour flavour, results::HealthSink& health) {
  platform::DirEntry entry;
  ForEachFlowFilePath(text, [&](std::string_view named) {
    std::string host_path;
    if (!FindNamedFile(env, named, &entry, &host_path)) {
      health.MissingAttachment(named, std::move(host_path), flow_path, link.Address);
      return;
    }
    health.NamedFile(named, entry.name, true);
    const auto size = static_cast<std::int64_t>(entry.size);
    link.Ages.Add(flavour, results::ItemKind::kFlowListed, EntryDate(entry), size);
    if (IsArcMailName(entry.name)) {
      link.ArcMail += size;
      LowerOldestDate(link, EntryDate(entry));
    } else {
      link.Files += size;
    }
  });
}

}  // namespace

std::int32_t EntryDate(const platform::DirEntry& entry) {
  const platform::LocalTime& t = entry.written;
  return common::DosDate::Clamped(t.year, t.month, t.day).packed();
}

bool NothingThere(platform::Code code) {
  return code == platform::Code::kNoMatch || code == platform::Code::kFileNotFound ||
         code == platform::Code::kPathNotFound;
}

void ScanError(std::string_view path) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
  common::FatalError("Error scanning " + std::string(path) + ".");
}

void AccountOutFile(platform::Env& env, const std::string& path, const platform::DirEntry& listed,
                    OutFileKind kind, const fido::FidoAddress& address, results::LinkTable& table, results::HealthSink& health) {
  if (kind == OutFileKind::kOther) return;
  // A names-only listing leaves the size and date to a lookup of the files
  // that count, so that the bundles lying in the outbound cost nothing.
  platform::DirEntry entry = listed;
  std::string gone_host_path;
  if (!listed.described && !FindNamedFile(env, path, &entry, &gone_host_path)) return;  // gone since the listing
  std::string flow_text;
  if (kind == OutFileKind::kFlow) {
    const platform::Status s = platform::ReadWholeFile(env, path, &flow_text);
    if (!s.ok()) {
      // Sent and removed by the mailer since the listing: nothing waits.
      if (NothingThere(s.code)) return;
      common::FatalError("Error reading " + path + ".");
    }
  }
  results::LinkTotals& link = table.FindOrAddLink(address);
  const std::int32_t date = EntryDate(entry);
  const std::size_t dot = path.rfind('.');
  const results::Flavour flavour = OutFlavour(dot == std::string::npos ? std::string_view() : std::string_view(path).substr(dot + 1));
  const auto size = static_cast<std::int64_t>(entry.size);
  switch (kind) {
    case OutFileKind::kNetMail:
      link.NetMail += size;
      LowerOldestDate(link, date);
      link.Ages.Add(flavour, results::ItemKind::kPacket, date, size);
      break;
    case OutFileKind::kFlow:
      LowerOldestDate(link, date);
      link.Ages.Add(flavour, results::ItemKind::kFlowFile, date, 0);
      AccountFlowFile(env, flow_text, path, link, flavour, health);
      break;
    case OutFileKind::kRequest:
      link.Files += size;
      link.Ages.Add(flavour, results::ItemKind::kRequest, date, size);
      break;
    case OutFileKind::kOther:
      break;
  }
}

}  // namespace outbound
