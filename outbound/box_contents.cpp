#include "outbound/box_contents.h"

#include "common/line_reader.h"
#include "common/text.h"
#include "outbound/out_files.h"
#include "outbound/named_file.h"
#include "outbound/names.h"
#include "outbound/style_names.h"

namespace outbound {

std::string ReadListText(platform::Env& env, const std::string& path) {
  std::string text;
  // ReadWholeFile keeps the bytes read before a failed read: keep only the
  // lines among them that were read whole.
  if (!platform::ReadWholeFile(env, path, &text).ok()) {
    const std::size_t end = text.find_last_of("\r\n");
    text.resize(end == std::string::npos ? 0 : end + 1);
  }
  return text;
}

void ForEachListedPath(platform::Env& env, const std::string& list_path,
                       const std::function<void(const std::string& path)>& each) {
  const std::string text = ReadListText(env, list_path);
  common::LineReader lines(text);
  std::string line;
  while (lines.Next(&line)) {
    if (!line.empty() && (line[0] == '#' || line[0] == '^')) line.erase(0, 1);
    if (!line.empty()) each(line);
  }
}

void ForEachListedFile(platform::Env& env, const std::string& list_path,
                       const std::function<void(const platform::DirEntry& entry)>& add, results::HealthSink& health,
                       const fido::FidoAddress& link) {
  ForEachListedPath(env, list_path, [&](const std::string& path) {
    platform::DirEntry entry;
    std::string host_path;
    if (FindNamedFile(env, path, &entry, &host_path)) {
      add(entry);
      health.NamedFile(path, entry.name, false);
    } else {
      health.MissingAttachment(path, std::move(host_path), list_path, link);
    }
  });
}

void BoxSums::Add(const platform::DirEntry& entry, results::ItemKind kind) {
  const auto size = static_cast<std::int64_t>(entry.size);
  (IsArcMailName(entry.name) ? arc_mail : files) += size;
  ages.Add(flavour, kind, EntryDate(entry), size);
}

void BoxScanError(const std::string& box_dir, const platform::Status& failed) { ScanError(box_dir, failed); }

BoxSums SumBoxContents(platform::Env& env, const std::string& box_dir, results::HealthSink& health,
                       const fido::FidoAddress& link, results::Flavour flavour, BoxListingError fail) {
  BoxSums sums;
  sums.flavour = flavour;
  const platform::Status s = platform::ForEachEntry(env, box_dir + "*.*", kOutFileMask, [&](const platform::DirEntry& entry) {
    if (common::EqualsIgnoreCase(entry.name, kBoxListName)) {
      ForEachListedFile(
          env, box_dir + entry.name,
          [&sums](const platform::DirEntry& listed) { sums.Add(listed, results::ItemKind::kListedFile); },
          health, link);
    } else {
      sums.Add(entry, results::ItemKind::kBoxFile);
    }
    return true;
  });
  if (!s.ok() && s.code != platform::Code::kNoMatch) fail(box_dir, s);
  return sums;
}

}  // namespace outbound
