#include "msgbase/jam_test_base.h"

#include "common/endian.h"

namespace msgbase::jam_test {

void SetU32(std::string& bytes, std::size_t at, std::uint32_t v) {
  if (bytes.size() < at + 4) bytes.resize(at + 4);
  common::EncodeFixed32(reinterpret_cast<std::uint8_t*>(bytes.data() + at), v);
}

std::uint32_t U32At(const std::string& bytes, std::size_t at) {
  return common::DecodeFixed32(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
}

std::string RefusedBy(const platform::Status& s) {
  const std::string tag = "damaged base [";
  const std::size_t at = s.message.find(tag);
  if (at == std::string::npos) return "";
  const std::size_t from = at + tag.size();
  return s.message.substr(from, s.message.find(']', from) - from);
}

JamFiles ReadJamFiles(const std::string& dir, const std::string& name) {
  using testing_support::ReadHostFile;
  const std::string base = dir + "/" + name;
  return {ReadHostFile(base + ".jhr"), ReadHostFile(base + ".jdt"), ReadHostFile(base + ".jdx"),
          ReadHostFile(base + ".jlr")};
}

void WriteJamFiles(const std::string& dir, const JamFiles& files, const std::string& name) {
  using testing_support::WriteHostFile;
  const std::string base = dir + "/" + name;
  WriteHostFile(base + ".jhr", files.jhr);
  WriteHostFile(base + ".jdt", files.jdt);
  WriteHostFile(base + ".jdx", files.jdx);
  WriteHostFile(base + ".jlr", files.jlr);
}

JamPostingTest::JamPostingTest() : env_(dir_.path()) {
  env_.SetNow({2026, 12, 17, 4, 9, 30, 15, 50});
  PreparePostingHeader(1, BaseKind::kSquish, fido::FidoAddress{2, 5020, 1234, 5}, &header_);
  body_.lines = {"Summary of the outbound", "2:5020/1  12K", "", "--- tally"};
  msg_id_.InitMsgId("2:5020/1234.5", env_.Now());
}

platform::Status JamPostingTest::PostWith(platform::Env& env, const JamPostOptions& options) {
  MsgId id = msg_id_;
  return PostToJamBase(env, "REPORTS", header_, body_, id, options);
}

testing::AssertionResult JamPostingTest::Post(const JamPostOptions& options) {
  const platform::Status s = PostWith(env_, options);
  if (s.ok()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << s.message;
}

}  // namespace msgbase::jam_test
