// Valid bases with one field changed to a boundary or neighbouring value,
// every header field, frame header field and index record in turn: each
// posting is either refused with both files as they were, or leaves every
// message that read before (through the index, and along the chain)
// reading the same, in a base that the message base library still opens.
// A base that the library does not open is never posted into.
#include "msgbase/squish_writer.h"

#include <iostream>
#include <set>

#include <gtest/gtest.h>

#include "tests/support/squish_test_base.h"
#include "tests/support/squish_chain_model.h"

namespace msgbase {
namespace {

using squish_test::BuiltBase;
using squish_test::F;
using squish_test::Get32;
using squish_test::M;
using squish_test::Put16;
using squish_test::Put32;
using testing_support::LibraryOpens;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

class SquishMutationTest : public squish_test::SquishPostingTest {};

struct MutableField {
  std::string name;
  bool index;         // in the index file, else in the data file
  std::size_t at;
  int width;          // 2 or 4 bytes
};

std::uint32_t Get(const std::string& bytes, const MutableField& f) {
  const std::uint32_t v = Get32(bytes + std::string(4, '\0'), f.at);
  return f.width == 2 ? v & 0xFFFF : v;
}

void Set(std::string& bytes, const MutableField& f, std::uint32_t v) {
  if (f.width == 2) {
    Put16(bytes, f.at, static_cast<std::uint16_t>(v));
  } else {
    Put32(bytes, f.at, v);
  }
}

// Every field of `b` that a posting reads or that a reader relies on.
std::vector<MutableField> FieldsOf(const BuiltBase& b) {
  std::vector<MutableField> fields = {
      {"HeaderLength", false, 0, 2},   {"MessageCount", false, 4, 4},    {"HighestMessage", false, 8, 4},
      {"SkipCount", false, 12, 4},     {"HighWater", false, 16, 4},      {"NextUid", false, 20, 4},
      {"FirstFrame", false, 104, 4},   {"LastFrame", false, 108, 4},     {"FirstFreeFrame", false, 112, 4},
      {"LastFreeFrame", false, 116, 4}, {"EndOfData", false, 120, 4},    {"MaxMessages", false, 124, 4},
      {"KeepDays", false, 128, 2},     {"FrameHeaderSize", false, 130, 2},
  };
  const char* frame_fields[] = {"FrameId", "NextFrame", "PrevFrame", "FrameLength", "MessageLength", "ControlLength"};
  for (std::size_t k = 0; k < b.offsets.size(); ++k) {
    const std::string frame = "frame " + std::to_string(k) + " ";
    for (std::size_t i = 0; i < 6; ++i) fields.push_back({frame + frame_fields[i], false, b.offsets[k] + 4 * i, 4});
    fields.push_back({frame + "FrameType", false, b.offsets[k] + 24, 2});
  }
  for (std::size_t at = 0; at + 12 <= b.index.size(); at += 12) {
    const std::string record = "index record " + std::to_string(at / 12) + " ";
    fields.push_back({record + "FrameOffset", true, at, 4});
    fields.push_back({record + "uid", true, at + 4, 4});
  }
  return fields;
}

// Boundary values, the field's neighbours and every frame offset of the
// base with its neighbours.
std::set<std::uint32_t> ValuesFor(const BuiltBase& b, const MutableField& f, std::uint32_t old) {
  std::set<std::uint32_t> values = {0, 1, old - 1, old + 1};
  const auto size = static_cast<std::uint32_t>(b.data.size());
  if (f.width == 2) {
    for (std::uint32_t v : {27u, 28u, 29u, 255u, 256u, 257u, 1023u, 1024u, 0xFFFFu}) values.insert(v);
    std::set<std::uint32_t> cut;
    for (std::uint32_t v : values) cut.insert(v & 0xFFFF);
    return cut;
  }
  for (std::uint32_t v : {255u, 256u, 257u, size - 1, size, size + 1, 999999u, 1000000u, 0x7FFFFFFFu, 0xFFFFFFFDu,
                          0xFFFFFFFEu, 0xFFFFFFFFu}) {
    values.insert(v);
  }
  for (std::uint32_t o : b.offsets) {
    for (std::uint32_t v : {o - 1, o, o + 1, o + 28}) values.insert(v);
  }
  return values;
}

// A message as a reader finds it: where its frame is, and its bytes.
struct Found {
  std::uint32_t at;
  std::string bytes;
};

// The messages that index records 0..MessageCount-1 name, or that the
// forward chain from FirstFrame meets, up to the first that is no message
// frame wholly inside the file (or, on the chain, one met before).
std::vector<Found> Messages(const std::string& data, const std::string& index, bool chain) {
  std::vector<Found> found;
  const std::uint32_t count = Get32(data, 4);
  std::set<std::uint32_t> met;
  std::uint32_t at = chain ? Get32(data, 104) : 0;
  for (std::uint32_t k = 0; chain || k < count; ++k) {
    if (!chain) {
      if (12ull * k + 12 > index.size()) break;
      at = Get32(index, 12 * k);
    }
    if (at < 256 || at + 28ull > data.size() || Get32(data, at) != 0xAFAE4453 || (Get32(data, at + 24) & 0xFFFF) != 0 ||
        at + 28ull + Get32(data, at + 16) > data.size() || (chain && !met.insert(at).second)) {
      break;
    }
    found.push_back({at, data.substr(at + 28, Get32(data, at + 16))});
    if (chain) at = Get32(data, at + 4);
    if (chain && at == 0) break;
  }
  return found;
}

// Whether the message's bytes run over the header of another frame of the
// base: its text then was never its writer's alone, and a change of that
// other frame's links shows in it.
bool RunsOverAFrame(const Found& m, const std::vector<std::uint32_t>& offsets) {
  const std::uint64_t from = std::uint64_t{m.at} + 28, to = from + m.bytes.size();
  for (const std::uint32_t o : offsets) {
    if (o != m.at && o < to && o + 28ull > from) return true;
  }
  return false;
}

// "" when every message of `before` reads the same at the same place in
// `after`, apart from one that ran over another frame's header.
std::string Kept(const std::vector<Found>& before, const std::vector<Found>& after,
                 const std::vector<std::uint32_t>& offsets, int* overrun) {
  if (after.size() < before.size()) return std::to_string(before.size() - after.size()) + " messages lost";
  for (std::size_t k = 0; k < before.size(); ++k) {
    if (before[k].at == after[k].at && before[k].bytes == after[k].bytes) continue;
    if (before[k].at == after[k].at && RunsOverAFrame(before[k], offsets)) {
      ++*overrun;
      continue;
    }
    return "message " + std::to_string(k + 1) + " changed";
  }
  return "";
}

TEST_F(SquishMutationTest, EveryPostingIsRefusedUnchangedOrKeepsEveryMessage) {
  const struct {
    const char* name;
    BuiltBase base;
  } cases[] = {
      {"append to three messages", Build({M(), M(), M()}, {0, 1, 2}, {})},
      {"take a free frame between messages", Build({M(), F(-1), F(0), M()}, {0, 3}, {1, 2})},
      {"chain not in file order, take a free frame", Build({M(), M(), F(0), M()}, {0, 3, 1}, {2})},
      {"chain not in file order, append", Build({M(), M(), M()}, {0, 2, 1}, {})},
      {"take a free frame before the last message", Build({M(), F(0), M()}, {0, 2}, {1})},
      {"no messages, take a free frame", Build({F(0), F(-1)}, {}, {0, 1})},
  };
  int mutations = 0, refused = 0, posted = 0, overrun = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const MutableField& f : FieldsOf(c.base)) {
      const std::string& original = f.index ? c.base.index : c.base.data;
      const std::uint32_t old = Get(original, f);
      for (const std::uint32_t v : ValuesFor(c.base, f, old)) {
        if (v == old) continue;
        SCOPED_TRACE(f.name + " = " + std::to_string(v));
        std::string data = c.base.data, index = c.base.index;
        Set(f.index ? index : data, f, v);
        ++mutations;
        WriteBase(data, index);
        MsgId id = msg_id_;
        const bool ok = PostToSquishBase(env_, "REPORTS", header_, lines_, id).ok();
        const std::string after_data = Data(), after_index = Index();
        if (!ok) {
          ++refused;
          EXPECT_TRUE(after_data == data && after_index == index);
          continue;
        }
        ++posted;
        EXPECT_TRUE(LibraryOpens(data)) << "posted into a base the library does not open";
        EXPECT_TRUE(LibraryOpens(after_data));
        EXPECT_EQ("", Kept(Messages(data, index, false), Messages(after_data, after_index, false), c.base.offsets,
                           &overrun)) << "through the index";
        EXPECT_EQ("", Kept(Messages(data, index, true), Messages(after_data, after_index, true), c.base.offsets,
                           &overrun)) << "along the chain";
      }
    }
  }
  std::cout << mutations << " single-field changes: " << refused << " refused with both files unchanged, " << posted
            << " posted with every earlier message intact (" << overrun
            << " times a message that already ran over another frame's header showed that frame's new link)\n";
}

}  // namespace
}  // namespace msgbase
