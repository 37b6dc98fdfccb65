#include "msgbase/msg_writer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/dos_path.h"
#include "common/number.h"
#include "common/text.h"
#include "msgbase/chrs.h"

namespace msgbase {

namespace {

constexpr std::uint16_t kMaxMsgNumber = 65535;
constexpr std::size_t kMaxMsgIdLine = 80;

// Every kind of file counts; directories and volume labels do not.
constexpr std::uint8_t kListedFiles = platform::kAllFiles;

void AppendMsgLine(std::string_view line, std::vector<std::uint8_t>* out) {
  out->insert(out->end(), line.begin(), line.end());
  out->push_back('\r');
  out->push_back('\n');
}

// The file that a message is written in before it gets its number: a
// hidden name that no "*.msg" listing matches, in the base's directory.
constexpr char kTempName[] = ".tally-msg.tmp";

// Gives the written file `temp` the first free name "N.msg" above
// `highest` in `dir` (which ends in "\"). A name that is taken (another
// program posted meanwhile, or a directory holds it) moves on to the next
// number; numbers beyond 65535 do not exist, so a base that reaches it
// takes no further message.
platform::Status NameMsgFile(platform::Env& env, const std::string& dir, const std::string& temp,
                             std::uint16_t highest, std::string* file_name) {
  for (std::uint32_t number = highest + 1u; number <= kMaxMsgNumber; ++number) {
    *file_name = dir + std::to_string(number) + ".msg";
    platform::Status s = env.Rename(temp, *file_name);
    if (s.code != platform::Code::kExists) {
      if (!s.ok()) s.message = *file_name + ": rename: " + s.message;
      return s;
    }
  }
  return platform::Status::Error(platform::Code::kError,
                                 dir + ": no message number left above " + std::to_string(highest));
}

// Opens `temp` under its lock, empty. A file left under the name with
// something in it (by a dead run, or a link to some other file) is removed
// while its lock is held and never written into: a new file takes its
// place. kExists when other runs keep making the name in between.
platform::Status CreateLockedAnew(platform::Env& env, const std::string& temp, std::unique_ptr<platform::File>* file) {
  for (int attempt = 0;; ++attempt) {
    std::unique_ptr<platform::File> held;
    platform::Status s = env.OpenOrCreateLocked(temp, &held);
    if (!s.ok()) return s;
    std::uint64_t size = 0;
    s = held->Size(&size);
    if (s.ok() && size == 0) {
      *file = std::move(held);
      return s;
    }
    if (s.ok()) s = env.Remove(temp);
    std::unique_ptr<platform::File> made;
    if (s.ok()) s = env.CreateExclusive(temp, &made);
    if (s.ok()) s = made->Close();
    if (s.ok()) s = env.OpenOrCreateLocked(temp, file);
    if (s.ok()) {
      s = held->Close();
      if (!s.ok()) {
        env.Remove(temp);
        (*file)->Close();
        file->reset();
      }
      return s;
    }
    // What this run made goes again on failure, while the old lock still
    // keeps other runs out.
    if (s.code != platform::Code::kExists) env.Remove(temp);
    held->Close();
    if (s.code != platform::Code::kExists || attempt == 2) return s;
  }
}

}  // namespace

std::uint16_t HighestMsgNumber(platform::Env& env, std::string_view base_dir) {
  std::uint16_t highest = 0;
  const platform::Status s =
      // Only the names count: the listing need not look up each file.
      platform::ForEachEntry(env, common::WithSeparator(base_dir) + "*.msg", kListedFiles | platform::kListNamesOnly,
                             [&](const platform::DirEntry& e) {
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
                               const MessageBody& body, MsgId& msg_id, int chrs_code_page,
                               bool keep_high_water) {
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

  // The message is written whole under the temporary name and only then
  // renamed to its number, so that no other program ever meets an empty or
  // partial "N.msg". The temporary file's lock keeps other runs out of it
  // until it has its number; one that a dead run left is emptied and used.
  const std::string dir = common::WithSeparator(base_dir);
  const std::string temp = dir + kTempName;
  // Signals are held from before the file is made, so that none leaves it
  // behind.
  const platform::TerminationHold hold(env);
  std::unique_ptr<platform::File> file;
  platform::Status s = CreateLockedAnew(env, temp, &file);
  if (!s.ok()) return platform::Status::Error(s.code, temp + ": create: " + s.message);
  std::uint64_t size = 0;
  s = file->Size(&size);
  if (s.ok() && size > 0) s = file->Truncate(0);

  // The serial is taken only once the header is on disk, so a posting that
  // could not even write its header uses none.
  if (s.ok()) s = WriteStoredHeader(*file, stored);
  if (s.ok()) {
    std::vector<std::uint8_t> text;
    AppendMsgLine(common::KeepFirst(msg_id.NextMsgIdLine(), kMaxMsgIdLine), &text);
    if (chrs_code_page != 0) AppendMsgLine("\x01" + ChrsKludgeText(chrs_code_page), &text);
    for (const std::string& line : body.lines) AppendMsgLine(line, &text);
    text.push_back(0);
    s = file->Write(text);
  }
  if (!s.ok()) s.message = temp + ": write: " + s.message;
  // The number is chosen under the lock, so that runs at the same moment
  // each see the messages of the others.
  std::string file_name;
  if (s.ok()) {
    const std::uint16_t highest = HighestMsgNumber(env, base_dir);
    s = NameMsgFile(env, dir, temp, keep_high_water ? std::max<std::uint16_t>(highest, 1) : highest, &file_name);
  }
  if (!s.ok()) {
    // Removed while locked, so that no other run takes it up half-made.
    env.Remove(temp);
    file->Close();
    return s;
  }
  s = file->Close();
  if (s.ok()) return s;
  // A message whose last bytes may not have reached the disk would be read
  // as a damaged message by every other program; the base is better off
  // without it.
  env.Remove(file_name);
  return platform::Status::Error(s.code, file_name + ": write: " + s.message);
}

}  // namespace msgbase
