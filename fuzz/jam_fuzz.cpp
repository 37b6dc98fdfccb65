// Posting into a JAM base, with the properties a posting promises:
//  - a failed posting (a damaged base, or any call failing at the Nth
//    call) leaves every file under the base's names byte for byte as it
//    was, and whether it exists (files under the names of a missing base's
//    text, index or last-read file belong to no base and may go);
//  - a successful posting into an existing base changes the base header's
//    ModCounter and ActiveMsgs (each one more) and appends one message
//    header, one text and one index record, nothing else; the base reads
//    back whole with the new message last;
//  - a base that reads back whole and has numbers left takes the message
//    when no call fails; so does a missing base.
//
// The input starts with option bytes (the kind of base, which calls fail,
// the report's lines); the rest either is the base as raw bytes (header
// file, "JAMSPLIT", text file, "JAMSPLIT", index file) or damages a base
// that tally's writer built: up to eight words written at chosen offsets.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "common/endian.h"
#include "fuzz/check.h"
#include "fuzz/fuzz_dir.h"
#include "msgbase/jam_reader.h"
#include "msgbase/jam_writer.h"
#include "platform/test_env.h"

namespace {

using fuzz::Check;

class Input {
 public:
  explicit Input(std::string_view bytes) : rest_(bytes) {}
  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  std::uint32_t Word() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{Byte()} << (8 * i);
    return v;
  }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

struct Files {
  std::string jhr, jdt, jdx, jlr;
};

Files ReadBase(const std::string& dir, const std::string& stem) {
  return {fuzz::ReadFile(dir + stem + ".jhr"), fuzz::ReadFile(dir + stem + ".jdt"), fuzz::ReadFile(dir + stem + ".jdx"),
          fuzz::ReadFile(dir + stem + ".jlr")};
}

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The names that readers look for, and what they hold.
std::string FinalNames(const std::string& dir) {
  std::string out;
  for (const std::string& name : Names(dir)) {
    if (!name.ends_with(".tmp")) out += name + "=" + fuzz::ReadFile(dir + "/" + name) + "\n";
  }
  return out;
}

std::uint32_t Get32(const std::string& b, std::size_t at) {
  return common::DecodeFixed32(reinterpret_cast<const std::uint8_t*>(b.data()) + at);
}

constexpr unsigned kFailOps[] = {
    0,
    platform::kOpOpen,
    platform::kOpRead,
    platform::kOpWrite,
    platform::kOpSeek,
    platform::kOpTruncate,
    platform::kOpRemove,
    platform::kOpClose,
    platform::kOpSize,
    platform::kOpRename,
    platform::kOpStat,
    platform::kOpWrite | platform::kOpTruncate | platform::kOpRename | platform::kOpRemove,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string& dir = fuzz::ScratchDir();
  for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
  Input in(std::string_view(reinterpret_cast<const char*>(bytes), size));
  const std::uint8_t kind = in.Byte();
  const unsigned fail_ops = kFailOps[in.Byte() % std::size(kFailOps)];
  const int fail_at = in.Byte() % 48;
  const int line_count = in.Byte() % 24;
  const std::uint8_t width = in.Byte();

  platform::TestEnv env(dir);
  msgbase::MessageBody body;
  for (int k = 0; k < line_count; ++k) {
    body.lines.push_back(std::string((width + 7u * k) % 81, static_cast<char>(0x80 + k)));
  }
  fido::MsgHeader header;
  msgbase::PreparePostingHeader(1, msgbase::BaseKind::kSquish, {2, 5020, 1, 0}, &header);
  msgbase::MsgId msg_id;
  msg_id.InitMsgId("2:5020/1", env.Now());

  // Kinds: 0-4 a base of that many messages, damaged or not; 5 raw bytes;
  // 6 no base; 7 no base, but files of a dead run and of no base.
  const int k = kind % 8;
  bool exists = true;
  if (k <= 4) {
    for (int n = 0; n < k; ++n) {
      msgbase::MsgId id = msg_id;
      if (!msgbase::PostToJamBase(env, "BASE", header, body, id).ok()) fuzz::Fail();
    }
    if (k == 0) {
      const auto empty = msgbase::EncodeJamBaseHeader({});
      fuzz::WriteFile(dir + "/BASE.jhr", std::string(empty.begin(), empty.end()));
      fuzz::WriteFile(dir + "/BASE.jdt", "");
      fuzz::WriteFile(dir + "/BASE.jdx", "");
    }
    Files f = ReadBase(dir, "/BASE");
    const int damages = in.Byte() % 9;
    for (int d = 0; d < damages; ++d) {
      const std::uint8_t which = in.Byte();
      std::string& file = which % 3 == 0 ? f.jhr : which % 3 == 1 ? f.jdx : f.jdt;
      const std::uint32_t at = in.Word();
      const std::uint32_t value = in.Word();
      if (which & 0x80) {
        file.resize(std::min<std::size_t>(file.size(), at % (file.size() + 1)));
      } else if (file.size() >= 4) {
        common::EncodeFixed32(reinterpret_cast<std::uint8_t*>(file.data()) + at % (file.size() - 3), value);
      }
    }
    fuzz::WriteFile(dir + "/BASE.jhr", f.jhr);
    fuzz::WriteFile(dir + "/BASE.jdt", f.jdt);
    fuzz::WriteFile(dir + "/BASE.jdx", f.jdx);
  } else if (k == 5) {
    const std::string_view rest = in.rest();
    const std::size_t a = rest.find("JAMSPLIT");
    const std::size_t b = a == std::string_view::npos ? a : rest.find("JAMSPLIT", a + 8);
    fuzz::WriteFile(dir + "/BASE.jhr", rest.substr(0, a));
    if (a != std::string_view::npos) fuzz::WriteFile(dir + "/BASE.jdt", rest.substr(a + 8, b - a - 8));
    if (b != std::string_view::npos) fuzz::WriteFile(dir + "/BASE.jdx", rest.substr(b + 8));
  } else {
    exists = false;
    if (k == 7) {
      fuzz::WriteFile(dir + "/BASE.jhr.tmp", in.rest());
      fuzz::WriteFile(dir + "/BASE.jdx", "no base");
    }
  }
  const Files before = ReadBase(dir, "/BASE");
  const std::string final_before = FinalNames(dir);
  const msgbase::JamContents read_before = msgbase::ReadJamBase(before.jhr, before.jdt, before.jdx);
  const std::uint64_t records = before.jdx.size() / 8;
  const bool has_text_and_index =
      std::filesystem::exists(dir + "/BASE.jdt") && std::filesystem::exists(dir + "/BASE.jdx");

  // The message the posting must write.
  msgbase::MsgId copy = msg_id;
  msgbase::JamMessage message;
  msgbase::BuildJamMessage(env, header, body, copy, {}, &message);

  env.FailAt(fail_ops, fail_at);
  const bool ok = msgbase::PostToJamBase(env, "BASE", header, body, msg_id).ok();
  const Files after = ReadBase(dir, "/BASE");
  const bool fits = read_before.error.empty() && before.jdx.size() % 8 == 0 && before.jhr.size() >= 1024 &&
                    read_before.base.ActiveMsgs <= records &&
                    std::uint64_t{read_before.base.BaseMsgNum} + records < 0xFFFFFFFFu && has_text_and_index;
  if (!env.injected() && (!exists || fits)) Check(ok);
  // A failed close of the header file comes after the posting stood.
  const bool stood = ok || (env.injected() && fail_ops == platform::kOpClose && after.jhr != before.jhr);
  if (!stood) {
    if (exists) {
      Check(FinalNames(dir) == final_before);
    } else {
      // Files under the base's other names without a header file belong
      // to no base; a failed posting may have removed them already.
      Check(!std::filesystem::exists(dir + "/BASE.jhr"));
      for (const std::string& name : Names(dir)) {
        if (!name.ends_with(".tmp")) Check(final_before.find(name + "=" + fuzz::ReadFile(dir + "/" + name) + "\n") != std::string::npos);
      }
    }
    return 0;
  }
  const msgbase::JamContents read_after = msgbase::ReadJamBase(after.jhr, after.jdt, after.jdx);
  // Only the last index record is checked before a posting: a base damaged
  // further in is posted to and stays as damaged as it was.
  Check(read_after.error.empty() || (exists && !read_before.error.empty()));
  if (!exists) {
    Check(read_after.messages.size() == 1);
    Check(read_after.base.ActiveMsgs == 1);
  } else {
    Check(after.jhr.substr(0, 8) == before.jhr.substr(0, 8));
    Check(after.jhr.compare(16, before.jhr.size() - 16, before.jhr, 16) == 0);
    Check(Get32(after.jhr, 8) == Get32(before.jhr, 8) + 1);
    Check(Get32(after.jhr, 12) == Get32(before.jhr, 12) + 1);
    Check(after.jdt == before.jdt + message.text);
    Check(after.jdx.compare(0, before.jdx.size(), before.jdx) == 0 && after.jdx.size() == before.jdx.size() + 8);
    Check(after.jlr == before.jlr);
    if (read_before.error.empty()) Check(read_after.messages.size() == read_before.messages.size() + 1);
  }
  if (!read_after.error.empty()) return 0;
  const msgbase::JamReadMessage& last = read_after.messages.back();
  Check(last.text == message.text);
  Check(last.header.subfields == message.header.subfields);
  Check(last.header.MsgNum == read_after.base.BaseMsgNum + after.jdx.size() / 8 - 1);
  return 0;
}
