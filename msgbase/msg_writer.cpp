#include "msgbase/msg_writer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/number.h"
#include "common/text.h"

namespace msgbase {

namespace {

constexpr std::uint16_t kMaxMsgNumber = 65535;
constexpr std::size_t kMaxMsgIdLine = 80;

// Every kind of file counts; directories and volume labels do not.
constexpr std::uint8_t kListedFiles =
    platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem | platform::kAttrArchive;

std::string WithSeparator(std::string_view base_dir) {
  std::string dir(base_dir);
  if (dir.empty() || dir.back() != '\\') dir.push_back('\\');
  return dir;
}

void AppendMsgLine(std::string_view line, std::vector<std::uint8_t>* out) {
  out->insert(out->end(), line.begin(), line.end());
  out->push_back('\r');
  out->push_back('\n');
}

// Creates the first free "N.msg" above `highest` in `dir` (which ends in
// "\"). A name that is taken by the time of creation (another program
// posted meanwhile, or a directory holds it) moves on to the next number;
// numbers beyond 65535 do not exist, so a base that reaches it takes no
// further message.
platform::Status CreateNextMsgFile(platform::Env& env, const std::string& dir, std::uint16_t highest,
                                   std::unique_ptr<platform::File>* file, std::string* file_name) {
  for (std::uint32_t number = highest + 1u; number <= kMaxMsgNumber; ++number) {
    *file_name = dir + std::to_string(number) + ".msg";
    platform::Status s = env.CreateExclusive(*file_name, file);
    if (s.code != platform::Code::kExists) {
      if (!s.ok()) s.message = *file_name + ": create: " + s.message;
      return s;
    }
  }
  return platform::Status::Error(platform::Code::kError,
                                 dir + ": no message number left above " + std::to_string(highest));
}

}  // namespace

std::uint16_t HighestMsgNumber(platform::Env& env, std::string_view base_dir) {
  std::uint16_t highest = 0;
  const platform::Status s =
      platform::ForEachEntry(env, WithSeparator(base_dir) + "*.msg", kListedFiles, [&](const platform::DirEntry& e) {
        // The number is the name up to its first "."; a name that is no
        // number, or a number outside 0..65535, counts as 0.
        std::uint16_t number = 0;
        common::ParseWord(std::string_view(e.name).substr(0, e.name.find('.')), &number);
        highest = std::max(highest, number);
        return true;
      });
  // A listing that failed part way counts as none at all.
  return s.ok() ? highest : 0;
}

platform::Status WriteStoredHeader(platform::File& file, const fido::StoredMsgHeader& stored) {
  return file.Write(fido::EncodeStoredHeader(stored));
}

platform::Status PostToMsgBase(platform::Env& env, std::string_view base_dir, const fido::MsgHeader& header,
                               const report::ReportLines& lines, MsgId& msg_id) {
  fido::StoredMsgHeader stored;
  stored.FromUserName = header.FromName;
  stored.ToUserName = header.ToName;
  stored.Subject = header.Subject;
  // One reading of the clock dates both the date text and the stamp.
  const platform::LocalTime now = env.Now();
  stored.DateTime = FtsDateText(now);
  stored.DestNode = header.DestAddr.Node;
  stored.OrigNode = header.OrigAddr.Node;
  stored.OrigNet = header.OrigAddr.Net;
  stored.DestNet = header.DestAddr.Net;
  // The DOS date word goes to offset 176, the time word to offset 178.
  const DosStamp stamp = StampNow(now);
  stored.Reserved1 = stamp.Date | (static_cast<std::uint32_t>(stamp.Time) << 16);
  stored.Attribute = header.Attribute;

  const std::string dir = WithSeparator(base_dir);
  std::unique_ptr<platform::File> file;
  std::string file_name;
  if (platform::Status s = CreateNextMsgFile(env, dir, HighestMsgNumber(env, base_dir), &file, &file_name);
      !s.ok()) {
    return s;
  }

  // The serial is taken only once the header is on disk, so a posting that
  // could not even write its header uses none.
  platform::Status s = WriteStoredHeader(*file, stored);
  if (s.ok()) {
    std::vector<std::uint8_t> text;
    AppendMsgLine(common::KeepFirst(msg_id.NextMsgIdLine(), kMaxMsgIdLine), &text);
    for (int i = 1; i <= lines.LineCount() + 3; ++i) AppendMsgLine(lines.Line(i), &text);
    text.push_back(0);
    s = file->Write(text);
  }
  platform::Status closed = file->Close();
  file.reset();
  if (s.ok()) s = std::move(closed);
  if (s.ok()) return s;
  // A message cut short would be read as a damaged or empty message by
  // every other program; the base is better off without it.
  env.Remove(file_name);
  return platform::Status::Error(s.code, file_name + ": write: " + s.message);
}

}  // namespace msgbase
