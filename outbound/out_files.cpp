#include "outbound/out_files.h"

#include <algorithm>
#include <memory>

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
  std::string host_path;  // one buffer for every line
  ForEachFlowFilePath(text, [&](std::string_view named) {
    host_path.clear();
    if (!FindNamedFile(env, named, &entry, &host_path)) {
      health.MissingAttachment(named, std::move(host_path), flow_path, link.Address);
      return;
    }
    health.NamedFile(named, entry, true);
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

// Reads flow file `path` into *text; when `entry` (as listed) is not
// described, its size and date come from the open file. False when the
// file has gone since the listing (sent and removed by the mailer: nothing
// waits). Ends the run with "Error checking <path>." when it cannot be
// looked up and "Error reading <path>." when it cannot be read.
bool ReadFlowFile(platform::Env& env, const std::string& path, platform::DirEntry* entry, std::string* text) {
  std::string gone_host_path;
  std::unique_ptr<platform::File> file;
  const platform::Status opened = env.OpenRead(path, &file);
  if (!opened.ok()) {
    if (NothingThere(opened.code)) return false;
    // A names-only listing: the lookup tells a path that cannot be looked
    // up from one that cannot be read.
    if (!entry->described && !FindNamedFile(env, path, entry, &gone_host_path)) return false;
    common::FatalError("Error reading " + path + ".");
  }
  if (!entry->described) {
    platform::DirEntry told = *entry;
    if (file->Size(&told.size).ok() && file->LastWriteTime(&told.written).ok()) {
      told.described = true;
      *entry = std::move(told);
    } else if (!FindNamedFile(env, path, entry, &gone_host_path)) {
      return false;
    }
  }
  platform::Status s = platform::ReadAll(*file, text);
  if (s.ok()) s = file->Close();
  if (s.ok()) return true;
  if (NothingThere(s.code)) return false;
  common::FatalError("Error reading " + path + ".");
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

void ScanError(std::string_view path, const platform::Status& failed) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
  common::FatalError("Error scanning " + std::string(path) + ".", common::PathDetail(path, failed.message));
}

void AccountOutFile(platform::Env& env, const std::string& path, const platform::DirEntry& listed,
                    OutFileKind kind, const fido::FidoAddress& address, results::LinkTable& table, results::HealthSink& health) {
  if (kind == OutFileKind::kOther) return;
  // A names-only listing leaves the size and date to a lookup of the files
  // that count, so that the bundles lying in the outbound cost nothing. A
  // flow file is opened anyway: the open file tells them.
  platform::DirEntry entry = listed;
  std::string flow_text;
  if (kind == OutFileKind::kFlow) {
    if (!ReadFlowFile(env, path, &entry, &flow_text)) return;
  } else if (!listed.described) {
    std::string gone_host_path;
    if (!FindNamedFile(env, path, &entry, &gone_host_path)) return;  // gone since the listing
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
