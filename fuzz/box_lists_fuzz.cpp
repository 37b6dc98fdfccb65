// The file box scan on arbitrary "TOBESENT.$$$" lists, substitution lists
// and box names. The input is split at NUL bytes: the list file of the
// box, the substitution list, then the box's directory name (a valid one
// when the input has no third part). Everything lives in the target's own
// scratch directory: the Env refuses every path outside it (absolute
// paths, drive letters, ".."), so a list that names a host file finds
// nothing. The scan must not crash; it may end only through its documented
// fatal errors (a box that cannot be listed, too many links); it adds at
// most one link for the box and one per substitution list line, the box's
// link under the address its name gives, and no more bytes than the
// scratch directory's files could account for. Scanned again with a
// health record, the totals stay the same; each listed path that is not
// there is a missing attachment of the box's link, named in the box's
// list, and no list makes a directory one for the orphan search. A box
// name of the long form is scanned as a long box too, with the same
// health properties.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/fatal_error.h"
#include "fuzz/fuzz_dir.h"
#include "outbound/file_boxes.h"
#include "outbound/health_recorder.h"
#include "results/health.h"
#include "outbound/long_boxes.h"
#include "outbound/names.h"
#include "platform/test_env.h"

namespace {

// True for a path that leads out of the base directory.
bool Outside(std::string_view path) {
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) return true;
  if (path.size() >= 2 && path[1] == ':') return true;
  std::size_t from = 0;
  while (from <= path.size()) {
    const std::size_t to = std::min(path.find_first_of("\\/", from), path.size());
    if (path.substr(from, to - from) == "..") return true;
    from = to + 1;
  }
  return false;
}

// A TestEnv that answers "path not found" for every path outside its base
// directory, as if the scratch directory were the whole file system.
class ConfinedEnv : public platform::TestEnv {
 public:
  using TestEnv::TestEnv;

  platform::Status OpenRead(std::string_view p, std::unique_ptr<platform::File>* f) override {
    return Outside(p) ? Refused() : TestEnv::OpenRead(p, f);
  }
  platform::Status OpenExclusive(std::string_view p, std::unique_ptr<platform::File>* f) override {
    return Outside(p) ? Refused() : TestEnv::OpenExclusive(p, f);
  }
  platform::Status Create(std::string_view p, std::unique_ptr<platform::File>* f) override {
    return Outside(p) ? Refused() : TestEnv::Create(p, f);
  }
  platform::Status CreateExclusive(std::string_view p, std::unique_ptr<platform::File>* f) override {
    return Outside(p) ? Refused() : TestEnv::CreateExclusive(p, f);
  }
  platform::Status Remove(std::string_view p) override { return Outside(p) ? Refused() : TestEnv::Remove(p); }
  platform::Status OpenListing(std::string_view p, std::uint8_t mask,
                               std::unique_ptr<platform::Listing>* listing) override {
    return Outside(p) ? Refused() : TestEnv::OpenListing(p, mask, listing);
  }
  platform::Status Rename(std::string_view from, std::string_view to) override {
    return Outside(from) || Outside(to) ? Refused() : TestEnv::Rename(from, to);
  }
  platform::Status OpenOrCreateLocked(std::string_view p, std::unique_ptr<platform::File>* f) override {
    return Outside(p) ? Refused() : TestEnv::OpenOrCreateLocked(p, f);
  }
  platform::Status Stat(std::string_view p, platform::EntryInfo* info) override {
    return Outside(p) ? Refused() : TestEnv::Stat(p, info);
  }

 private:
  static platform::Status Refused() {
    return platform::Status::Error(platform::Code::kPathNotFound, "outside the fuzz directory");
  }
};

// A directory name the host can make from `raw`: no separators, not "."
// or "..", at most 64 bytes; the valid box name when nothing is left.
std::string BoxDirName(std::string_view raw) {
  std::string name(raw.substr(0, 64));
  for (char& c : name) {
    if (c == '/' || c == '\\' || c == ':' || c == '\0') c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "024SS001.00";
  return name;
}

bool SameTotals(const results::LinkTable& a, const results::LinkTable& b) {
  return std::equal(a.Links().begin(), a.Links().end(), b.Links().begin(), b.Links().end(),
                    [](const results::LinkTotals& x, const results::LinkTotals& y) {
                      return x.Address == y.Address && x.NetMail == y.NetMail && x.ArcMail == y.ArcMail &&
                             x.Files == y.Files && x.OldestDate == y.OldestDate;
                    });
}

// What a box's list gave `health`: at most one missing attachment per list
// line, each of the box's link and named in `list_path`; no list names a
// counted file.
void CheckListHealth(const results::Health& health, const fido::FidoAddress& link, const std::string& list_path,
                     std::size_t list_lines) {
  if (health.missing_attachments.size() > list_lines) __builtin_trap();
  for (const results::MissingAttachment& m : health.missing_attachments) {
    if (!(m.link == link) || m.named_in != list_path || m.word.empty()) __builtin_trap();
  }
  for (const auto& entry : health.named_dirs) {
    if (entry.second.counted) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = fuzz::ScratchDir();
  for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const auto take = [&rest] {
    const std::size_t end = std::min(rest.find('\0'), rest.size());
    const std::string_view part = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    return part;
  };
  const std::string_view list = take();
  const std::string_view subst = take();
  const std::string box = BoxDirName(take());
  fuzz::WriteFile(dir + "/boxes/" + box + "/TOBESENT.$$$", list);
  fuzz::WriteFile(dir + "/boxes/" + box + "/0000FFFE.MO0", "bundle");
  fuzz::WriteFile(dir + "/t-mail/subst.lst", subst);

  ConfinedEnv env(dir);
  fido::MailerPaths paths;
  paths.FileBoxDir = "BOXES\\";
  paths.SubstList = "subst.lst";
  paths.SysPath = "T-MAIL\\";
  results::LinkTable table;
  bool ended = false;
  try {
    results::DiscardHealth discard;
    outbound::ScanFileBoxes(env, paths, {2, 5020, 1, 0}, table, discard);
  } catch (const common::Fatal& f) {
    // The documented ends of a scan; the link limit is whatever the table's.
    if (f.message != "Error scaning FileBoxes." && f.message.rfind("Too many links in the outbound", 0) != 0) {
      __builtin_trap();
    }
    ended = true;
  }
  fido::FidoAddress box_address;
  const bool is_box = outbound::DecodeBoxDirName(box, &box_address);
  std::size_t lines = 1;
  for (char c : subst) lines += (c == '\r' || c == '\n');
  if (table.Count() > lines + (is_box ? 1 : 0)) __builtin_trap();
  if (is_box && !ended) {
    const auto& links = table.Links();
    const auto it = std::find_if(links.begin(), links.end(), [&](const results::LinkTotals& l) {
      return l.Address == box_address;
    });
    if (it == links.end() || it->ArcMail < 6) __builtin_trap();
  }
  // Every byte counted is in an entry of the scratch directory (a file of
  // the input, or a directory whose host size is a few KB at most), and a
  // line names at most one of them, or one directory of three entries.
  const std::int64_t largest = static_cast<std::int64_t>(std::max({list.size(), subst.size(), std::size_t{4096}}));
  std::int64_t counted = 0;
  for (const results::LinkTotals& l : table.Links()) counted += l.ArcMail + l.Files;
  std::size_t list_lines = 1;
  for (char c : list) list_lines += (c == '\r' || c == '\n');
  if (counted > largest * static_cast<std::int64_t>(3 * (list_lines + lines + 2))) __builtin_trap();

  const std::string list_path = "BOXES\\" + box + "\\TOBESENT.$$$";
  results::Health health;
  outbound::HealthRecorder recorder(health);
  results::LinkTable again;
  bool ended_again = false;
  try {
    outbound::ScanFileBoxes(env, paths, {2, 5020, 1, 0}, again, recorder);
  } catch (const common::Fatal&) {
    ended_again = true;
  }
  if (ended_again != ended || (!ended && !SameTotals(table, again))) __builtin_trap();
  if (is_box && !ended) CheckListHealth(health, box_address, list_path, list_lines);

  fido::FidoAddress long_address;
  if (outbound::ParseLongBoxName(box, &long_address)) {
    results::Health long_health;
    outbound::HealthRecorder long_recorder(long_health);
    results::LinkTable long_table;
    try {
      outbound::ScanLongBoxes(env, "BOXES", long_table, long_recorder);
      if (long_table.Count() != 1 || !(long_table.Links()[0].Address == long_address)) __builtin_trap();
      CheckListHealth(long_health, long_address, list_path, list_lines);
    } catch (const common::Fatal& f) {
      if (f.message.rfind("Error scanning ", 0) != 0) __builtin_trap();
    }
  }

  fido::FidoAddress a{9, 9, 9, 9};
  const fido::FidoAddress before = a;
  if (!outbound::ParseSubstAddress(subst, {2, 5020, 1, 0}, &a) && !(a == before)) __builtin_trap();
  return 0;
}
