#include "tests/support/squish_test_base.h"

#include "msgbase/squish_writer.h"

namespace msgbase::squish_test {

void Put16(std::string& bytes, std::size_t at, std::uint16_t v) {
  if (bytes.size() < at + 2) bytes.resize(at + 2);
  bytes[at] = static_cast<char>(v & 0xFF);
  bytes[at + 1] = static_cast<char>(v >> 8);
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t v) {
  Put16(bytes, at, static_cast<std::uint16_t>(v & 0xFFFF));
  Put16(bytes, at + 2, static_cast<std::uint16_t>(v >> 16));
}

std::uint32_t Get32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
  return v;
}

namespace {

// Sets NextFrame and PrevFrame along a chain; gives its first and last.
void LinkChain(BuiltBase& b, const std::vector<int>& chain, std::size_t first_field) {
  for (std::size_t k = 0; k < chain.size(); ++k) {
    const std::uint32_t at = b.offsets[static_cast<std::size_t>(chain[k])];
    Put32(b.data, at + 4, k + 1 < chain.size() ? b.offsets[static_cast<std::size_t>(chain[k + 1])] : 0);
    Put32(b.data, at + 8, k > 0 ? b.offsets[static_cast<std::size_t>(chain[k - 1])] : 0);
  }
  Put32(b.data, first_field, chain.empty() ? 0 : b.offsets[static_cast<std::size_t>(chain.front())]);
  Put32(b.data, first_field + 4, chain.empty() ? 0 : b.offsets[static_cast<std::size_t>(chain.back())]);
}

}  // namespace

BuiltBase BuildTestBase(const TestBase& base) {
  BuiltBase b;
  b.data.assign(256, '\0');
  for (std::size_t i = 0; i < base.frames.size(); ++i) {
    const TestFrame& f = base.frames[i];
    const auto at = static_cast<std::uint32_t>(b.data.size());
    b.offsets.push_back(at);
    const bool message = f.type == 0;
    Put32(b.data, at, 0xAFAE4453);
    Put32(b.data, at + 12, f.room);
    Put32(b.data, at + 16, message ? f.room : 0);
    Put32(b.data, at + 20, message ? 20 : 0);
    Put16(b.data, at + 24, f.type);
    Put16(b.data, at + 26, message ? 0 : kFreeFrameReserved);
    b.data.append(f.room, static_cast<char>('a' + i % 26));
  }
  const auto count = static_cast<std::uint32_t>(base.messages.size());
  Put16(b.data, 0, 256);
  Put32(b.data, 4, count);
  Put32(b.data, 8, base.highest != 0 ? base.highest : count);
  Put32(b.data, 12, kTestSkipCount);
  Put32(b.data, 16, kTestHighWater);
  Put32(b.data, 20, base.next_uid != 0 ? base.next_uid : count + 1);
  b.data.replace(24, 7, "Reports");
  LinkChain(b, base.messages, 104);
  LinkChain(b, base.free, 112);
  Put32(b.data, 120, static_cast<std::uint32_t>(b.data.size()));
  Put32(b.data, 124, kTestMaxMessages);
  Put16(b.data, 128, kTestKeepDays);
  Put16(b.data, 130, 28);

  for (std::size_t k = 0; k < base.messages.size(); ++k) {
    const std::size_t at = b.index.size();
    Put32(b.index, at, b.offsets[static_cast<std::size_t>(base.messages[k])]);
    Put32(b.index, at + 4, static_cast<std::uint32_t>(k + 1));
    Put32(b.index, at + 8, 26668);
  }
  for (int k = 0; k < base.blank_index_records; ++k) {
    const std::size_t at = b.index.size();
    Put32(b.index, at, 0);
    Put32(b.index, at + 4, 0xFFFFFFFF);
    Put32(b.index, at + 8, 0xFFFFFFFF);
  }
  return b;
}

Readable ReadThroughIndex(const std::string& data, const std::string& index) {
  Readable r;
  if (data.size() < 256) {
    r.error = "data file shorter than its header";
    return r;
  }
  const std::uint32_t count = Get32(data, 4);
  if (index.size() < 12ull * count) r.error = "index shorter than MessageCount";
  for (std::uint32_t k = 0; k < count && r.error.empty(); ++k) {
    const std::uint32_t at = Get32(index, 12 * k);
    if (at < 256 || at + 28ull > data.size() || Get32(data, at) != 0xAFAE4453 ||
        (static_cast<unsigned char>(data[at + 24]) | (static_cast<unsigned char>(data[at + 25]) << 8)) != 0) {
      r.error = "record " + std::to_string(k) + " names no message frame";
    } else if (at + 28ull + Get32(data, at + 16) > data.size()) {
      r.error = "message " + std::to_string(k) + " passes the end of the file";
    } else {
      r.messages.push_back(data.substr(at + 28, Get32(data, at + 16)));
    }
  }
  return r;
}

int ChainLength(const std::string& data, std::size_t first) {
  int n = 0;
  for (std::uint32_t at = Get32(data, first); at != 0 && at + 28ull <= data.size() && n < 100000;
       at = Get32(data, at + 4)) {
    ++n;
  }
  return n;
}

const std::string kNewIndex("\x00\x01\x00\x00" "\x01\x00\x00\x00" "\x2C\x68\x00\x00", 12);

std::string Difference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  return "sizes " + std::to_string(expected.size()) + "/" + std::to_string(actual.size()) +
         ", first difference at byte " + std::to_string(at);
}

SquishPostingTest::SquishPostingTest() : env_(dir_.path()) {
  PreparePostingHeader(1, BaseKind::kSquish, fido::FidoAddress{2, 5020, 1234, 5}, &header_);
  lines_.lines = {"Summary of the outbound", "2:5020/1  12K", "", "--- tally", " * Origin: Test (2:5020/1234.5)"};
  msg_id_.InitMsgId("2:5020/1234.5", env_.Now());
  total_ = static_cast<int>(NextMessage().bytes.size());
}

SquishMessage SquishPostingTest::NextMessage() {
  MsgId copy = msg_id_;
  SquishMessage m;
  BuildSquishMessage(env_, header_, lines_, copy, &m);
  return m;
}

testing::AssertionResult SquishPostingTest::Post() {
  const platform::Status s = PostToSquishBase(env_, "REPORTS", header_, lines_, msg_id_);
  if (s.ok()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << s.message;
}

BuiltBase SquishPostingTest::Build(const std::vector<CaseFrame>& frames, std::vector<int> messages,
                                   std::vector<int> free, std::uint32_t next_uid, std::uint32_t highest,
                                   int blank_records) const {
  TestBase base;
  for (const CaseFrame& f : frames) {
    base.frames.push_back(
        {static_cast<std::uint16_t>(f.free ? 1 : 0), static_cast<std::uint32_t>(total_ + f.room_over_total)});
  }
  base.messages = std::move(messages);
  base.free = std::move(free);
  base.next_uid = next_uid;
  base.highest = highest;
  base.blank_index_records = blank_records;
  return BuildTestBase(base);
}

void SquishPostingTest::WriteBase(const std::string& data, const std::string& index) const {
  testing_support::WriteHostFile(dir_.Path("reports.sqd"), data);
  testing_support::WriteHostFile(dir_.Path("reports.sqi"), index);
}

std::string SquishPostingTest::Data() const { return testing_support::ReadHostFile(dir_.Path("reports.sqd")); }
std::string SquishPostingTest::Index() const { return testing_support::ReadHostFile(dir_.Path("reports.sqi")); }

BuiltBase SquishPostingTest::Apply(const BuiltBase& b, const SquishMessage& m, int taken, int first_free,
                                   int last_free, const std::vector<Link>& links) {
  auto off = [&](int frame) { return frame < 0 ? 0u : b.offsets[static_cast<std::size_t>(frame)]; };
  BuiltBase e = b;
  std::string& d = e.data;
  const std::uint32_t count = Get32(d, 4), highest = Get32(d, 8), uid = Get32(d, 20);
  const std::uint32_t last = Get32(d, 108), end = Get32(d, 120);
  const auto total = static_cast<std::uint32_t>(m.bytes.size());
  const std::uint32_t p = taken < 0 ? end : off(taken);
  Put32(d, 4, count + 1);
  Put32(d, 8, highest + 1);
  Put32(d, 20, uid + 1);
  Put32(d, last == 0 ? 104 : last + 4, p);
  Put32(d, 108, p);
  Put32(d, 112, off(first_free));
  Put32(d, 116, off(last_free));
  for (const Link& l : links) Put32(d, off(l.frame) + l.field, off(l.value));
  if (taken < 0) {
    Put32(d, 120, end + 28 + total);
    Put32(d, p + 12, total);  // FrameLength
    Put16(d, p + 26, 0);      // FrameReserved
  }
  Put32(d, p, 0xAFAE4453);
  Put32(d, p + 4, 0);
  Put32(d, p + 8, last);
  Put32(d, p + 16, total);
  Put32(d, p + 20, m.ControlLength);
  Put16(d, p + 24, 0);
  d.replace(p + 28, total, std::string(m.bytes.begin(), m.bytes.end()));
  Put32(e.index, 12 * count, p);
  Put32(e.index, 12 * count + 4, uid);
  Put32(e.index, 12 * count + 8, 26668);
  return e;
}

}  // namespace msgbase::squish_test
