// Posting into a Squish base made of arbitrary bytes. The input is split
// at its first 8-byte marker "SQISPLIT" (or kept whole as the data file
// with an empty index): the part before becomes the data file, the part
// after the index. The posting must either succeed and leave a base whose
// new message is linked in as the format says, or fail and leave both
// files byte for byte as they were. It must never crash or hang, and it
// never leaves a temporary file behind.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/endian.h"
#include "fuzz/fuzz_dir.h"
#include "msgbase/posting_header.h"
#include "msgbase/squish_writer.h"
#include "platform/test_env.h"
#include "report/report_lines.h"

namespace {

std::uint32_t U32(const std::string& b, std::size_t at) {
  if (at + 4 > b.size()) __builtin_trap();
  return common::DecodeFixed32(reinterpret_cast<const std::uint8_t*>(b.data()) + at);
}

// The checks on a base after a successful posting.
void CheckPosted(const std::string& data, const std::string& index, const std::string& old_data) {
  if (data.size() < 256) __builtin_trap();
  const std::uint32_t count = U32(data, 4);
  const std::uint32_t next_uid = U32(data, 20);
  const std::uint32_t last = U32(data, 108);
  const std::uint32_t end = U32(data, 120);
  if (count == 0 || last < 256 || last + 28ull > data.size() || end > data.size()) __builtin_trap();
  if (U32(data, last) != 0xAFAE4453u || U32(data, last + 4) != 0) __builtin_trap();
  if (common::DecodeFixed16(reinterpret_cast<const std::uint8_t*>(data.data()) + last + 24) != 0) __builtin_trap();
  const std::uint32_t message_length = U32(data, last + 16);
  if (message_length > U32(data, last + 12) || last + 28ull + message_length > data.size()) __builtin_trap();
  const std::uint32_t prev = U32(data, last + 8);
  if (prev != 0 && U32(data, prev + 4) != last) __builtin_trap();
  if (prev == 0 && U32(data, 104) != last) __builtin_trap();
  const std::size_t record = 12ull * (count - 1);
  if (index.size() < record + 12) __builtin_trap();
  if (U32(index, record) != last || U32(index, record + 4) != next_uid - 1) __builtin_trap();
  // The file only grows, and only by the new frame.
  if (data.size() < old_data.size()) __builtin_trap();
  if (data.size() > old_data.size() && data.size() != end) __builtin_trap();
}

// The names in `dir`, sorted and joined by spaces.
std::string Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& name : names) out += name + " ";
  return out;
}

}  // namespace

// An input whose data part is empty stands for a missing data file: the
// posting makes a new base (over the index part, when there is one, as a
// file left without its data file).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string& dir = fuzz::ScratchDir();
  for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const std::size_t split = input.find("SQISPLIT");
  const std::string data(input.substr(0, split));
  const std::string index(split == std::string_view::npos ? std::string_view() : input.substr(split + 8));
  const bool new_base = data.empty();
  if (!new_base) fuzz::WriteFile(dir + "/base.sqd", data);
  if (!new_base || !index.empty()) fuzz::WriteFile(dir + "/base.sqi", index);
  const std::string names_before = Names(dir);

  platform::TestEnv env(dir);
  report::ReportLines lines;
  lines.Set(1, "A report line");
  lines.Set(2, "");
  lines.Set(3, "Another line");
  lines.SetLineCount(1);
  fido::MsgHeader header;
  msgbase::PreparePostingHeader(1, msgbase::BaseKind::kSquish, {2, 5020, 1, 0}, &header);
  msgbase::MsgId msg_id;
  msg_id.InitMsgId("2:5020/1.0", env.Now());

  const bool ok = msgbase::PostToSquishBase(env, "BASE", header, lines, msg_id).ok();
  // A new base gets the names as the posting spells them.
  const std::string name = new_base ? "/BASE" : "/base";
  const std::string new_data = fuzz::ReadFile(dir + name + ".sqd");
  const std::string new_index = fuzz::ReadFile(dir + name + ".sqi");
  // No temporary file is ever left behind.
  const std::string names_after = Names(dir);
  if (ok) {
    CheckPosted(new_data, new_index, data);
    if (names_after != (new_base ? "BASE.sqd BASE.sqi " : "base.sqd base.sqi ")) __builtin_trap();
  } else if (new_base) {
    // Nothing was made; an index without its data file may have gone.
    if (names_after != names_before && !names_after.empty()) __builtin_trap();
  } else if (new_data != data || new_index != index || names_after != names_before) {
    __builtin_trap();
  }
  return 0;
}
