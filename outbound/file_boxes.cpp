#include "outbound/file_boxes.h"

#include <algorithm>
#include <string>

#include "common/fatal_error.h"
#include "common/line_reader.h"
#include "common/number.h"
#include "common/text.h"
#include "outbound/box_contents.h"
#include "outbound/names.h"
#include "outbound/out_files.h"

namespace outbound {

namespace {

using platform::Code;

constexpr std::uint8_t kFileMask = platform::kAllFiles;

[[noreturn]] void BoxError(const std::string& path, const platform::Status& s) {
  common::FatalError("Error scaning FileBoxes.", common::PathDetail(path, s.message));
}

// All files in a box that the substitution list names, each as other
// files; a directory that does not exist or is empty holds none.
BoxSums SumSubstBox(platform::Env& env, const std::string& dir) {
  BoxSums sums;
  const platform::Status s =
      platform::ForEachEntry(env, dir + "*.*", kFileMask, [&sums](const platform::DirEntry& entry) {
        const auto size = static_cast<std::int64_t>(entry.size);
        sums.files += size;
        sums.ages.Add(sums.flavour, results::ItemKind::kBoxFile, EntryDate(entry), size);
        return true;
      });
  if (!s.ok() && !NothingThere(s.code)) BoxError(dir, s);
  return sums;
}

// The boxes under FileBoxDir. A box directory without boxes holds none; one
// that cannot be listed (one that does not exist included) ends the run.
void ScanBoxDirectory(platform::Env& env, const std::string& box_root, results::LinkTable& table, results::HealthSink& health) {
  constexpr std::uint8_t kMask = kFileMask | platform::kAttrDirectory;
  const platform::Status s =
      platform::ForEachEntry(env, box_root + "*.*", kMask, [&](const platform::DirEntry& entry) {
        const std::string& name = entry.name;
        if (name == "." || name == ".." || !(entry.attributes & platform::kAttrDirectory)) return true;
        fido::FidoAddress address;
        if (!DecodeBoxDirName(name, &address)) return true;
        const results::Flavour flavour = IsHoldBoxName(name) ? results::Flavour::kHold : results::Flavour::kNormal;
        // Even an empty box gives its link an entry.
        AddBoxSums(table, address, SumBoxContents(env, box_root + name + "\\", health, address, flavour, BoxError));
        return true;
      });
  if (!s.ok() && s.code != Code::kNoMatch) BoxError(box_root, s);
}

// The boxes that T-Mail's substitution list names: a line that begins with
// an address makes it the current one, and "BOX <directory>" on any later
// line (the same one included) names a box of the current address.
void ScanSubstList(platform::Env& env, const fido::MailerPaths& paths, const fido::FidoAddress& own,
                   results::LinkTable& table) {
  const bool has_dir = paths.SubstList.find_first_of("\\/:") != std::string::npos;
  const std::string text = ReadListText(env, has_dir ? paths.SubstList : paths.SysPath + paths.SubstList);
  common::LineReader lines(text);
  fido::FidoAddress current;  // Zone 0 until a line gives an address
  std::string line;
  while (lines.Next(&line)) {
    common::TrimLeadingBlanks(line);
    if (line.size() <= 1) continue;
    ParseSubstAddress(line, own, &current);
    common::UpStr(line);
    const std::size_t box = line.find("BOX ");
    if (box == std::string::npos || current.Zone == 0) continue;
    std::string dir = line.substr(box + 4);
    common::TrimLeadingBlanks(dir);
    dir.erase(std::min(dir.find(' '), dir.size()));
    if (dir.empty() || dir.back() != '\\') dir.push_back('\\');
    if (dir.size() <= 3) continue;
    AddBoxSums(table, current, SumSubstBox(env, dir));
  }
}

}  // namespace

void ScanFileBoxes(platform::Env& env, const fido::MailerPaths& paths, const fido::FidoAddress& own,
                   results::LinkTable& table, results::HealthSink& health) {
  ScanBoxDirectory(env, paths.FileBoxDir, table, health);
  if (!paths.SubstList.empty()) ScanSubstList(env, paths, own, table);
}

void AddBoxSums(results::LinkTable& table, const fido::FidoAddress& address, const BoxSums& sums) {
  results::LinkTotals& link = table.FindOrAddLink(address);
  link.ArcMail += sums.arc_mail;
  link.Files += sums.files;
  link.Ages.Merge(sums.ages);
}

bool ParseSubstAddress(std::string_view line, const fido::FidoAddress& own, fido::FidoAddress* address) {
  if (line.empty()) return false;
  const char first = line[0];
  if (first != ' ' && first != '.' && first != '/' && first != ':' && first != '=' && !common::IsAsciiDigit(first)) {
    return false;
  }
  fido::FidoAddress parsed;
  std::string rest(line);
  std::string digits;
  char last_separator = 0;
  bool complete = false;
  while (!rest.empty() && !complete) {
    const char c = TakeFirstChar(rest);
    if (common::IsAsciiDigit(c)) {
      digits.push_back(c);
    } else if (c == ':' || c == '/' || c == '.') {
      if (!digits.empty()) {
        std::uint16_t* field = c == ':' ? &parsed.Zone : c == '/' ? &parsed.Net : &parsed.Node;
        if (!common::ParseWord(digits, field)) return false;
        digits.clear();
      }
      last_separator = c;
    } else if (c == ' ' || c == '=') {
      // The end of the address; the rest of the line is not read.
      if (last_separator == ':' || digits.empty()) return false;
      std::uint16_t* field = last_separator == '.' ? &parsed.Point : &parsed.Node;
      if (!common::ParseWord(digits, field)) return false;
      complete = true;
    }
  }
  if (!complete) return false;
  if (parsed.Zone == 0) parsed.Zone = own.Zone;
  if (parsed.Net == 0) parsed.Net = own.Net;
  if (parsed.Node == 0) parsed.Node = own.Node;
  *address = parsed;
  return true;
}

char TakeFirstChar(std::string& s) {
  const char c = s.front();
  s.erase(0, 1);
  return c;
}

}  // namespace outbound
