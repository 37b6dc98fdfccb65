#include "msgbase/squish_test_base.h"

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
void Link(BuiltBase& b, const std::vector<int>& chain, std::size_t first_field) {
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
  Link(b, base.messages, 104);
  Link(b, base.free, 112);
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

}  // namespace msgbase::squish_test
