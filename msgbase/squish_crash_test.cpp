// A posting that dies after its k-th write, for every k: the base that it
// leaves must keep every earlier message readable through the index, and
// the next posting must go in as usual.
#include "msgbase/squish_writer.h"

#include <iostream>
#include <map>

#include <gtest/gtest.h>

#include "msgbase/squish_test_base.h"

namespace msgbase {
namespace {

using squish_test::BuiltBase;
using squish_test::F;
using squish_test::Get32;
using squish_test::M;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

// A process that dies right after its `limit`th write or truncate: from
// then on every change to a file (write, truncate, remove) fails and
// leaves the file alone, so that no undo reaches the disk.
class CrashingEnv : public platform::TestEnv {
 public:
  CrashingEnv(std::string dir, int limit) : TestEnv(std::move(dir)), limit_(limit) {}

  platform::Status OpenExclusive(std::string_view path, std::unique_ptr<platform::File>* file) override {
    return Wrap(TestEnv::OpenExclusive(path, file), file);
  }
  platform::Status CreateExclusive(std::string_view path, std::unique_ptr<platform::File>* file) override {
    return Wrap(TestEnv::CreateExclusive(path, file), file);
  }
  platform::Status Remove(std::string_view path) override {
    return dead_ ? Dead() : TestEnv::Remove(path);
  }

  bool dead() const { return dead_; }
  int changes() const { return changes_; }

 private:
  class CrashFile : public platform::File {
   public:
    CrashFile(CrashingEnv* env, std::unique_ptr<platform::File> inner) : env_(env), inner_(std::move(inner)) {}
    platform::Status Read(std::span<std::uint8_t> buf, std::size_t* done) override { return inner_->Read(buf, done); }
    platform::Status Write(std::span<const std::uint8_t> data) override {
      return env_->Change() ? inner_->Write(data) : Dead();
    }
    platform::Status Seek(std::uint64_t offset) override { return inner_->Seek(offset); }
    platform::Status Size(std::uint64_t* size) override { return inner_->Size(size); }
    platform::Status Truncate(std::uint64_t size) override {
      return env_->Change() ? inner_->Truncate(size) : Dead();
    }
    platform::Status LastWriteTime(platform::LocalTime* time) override { return inner_->LastWriteTime(time); }
    platform::Status Close() override { return inner_->Close(); }

   private:
    CrashingEnv* env_;
    std::unique_ptr<platform::File> inner_;
  };

  static platform::Status Dead() { return platform::Status::Error(platform::Code::kError, "process is dead"); }

  platform::Status Wrap(platform::Status s, std::unique_ptr<platform::File>* file) {
    if (s.ok()) *file = std::make_unique<CrashFile>(this, std::move(*file));
    return s;
  }

  // True when the change may go ahead; the limit-th one is the last.
  bool Change() {
    if (dead_) return false;
    dead_ = ++changes_ == limit_;
    return true;
  }

  const int limit_;
  int changes_ = 0;
  bool dead_ = false;
};

// What a reader that goes through the index finds: the bytes of messages
// 1 to MessageCount, or why one cannot be read.
struct Readable {
  std::vector<std::string> messages;
  std::string error;
};

Readable ReadThroughIndex(const std::string& data, const std::string& index) {
  Readable r;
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

// Frames met following NextFrame from the header field at `first`, up to
// a bound.
int ChainLength(const std::string& data, std::size_t first) {
  int n = 0;
  for (std::uint32_t at = Get32(data, first); at != 0 && at + 28ull <= data.size() && n < 1000;
       at = Get32(data, at + 4)) {
    ++n;
  }
  return n;
}

class SquishCrashTest : public squish_test::SquishPostingTest {
 protected:
  platform::Status PostWith(platform::Env& env) {
    MsgId id = msg_id_;  // every posting carries the same message
    return PostToSquishBase(env, "REPORTS", header_, lines_, id);
  }
};

TEST_F(SquishCrashTest, DeathAfterAnyWriteKeepsEveryMessageAndTheBasePostable) {
  const struct {
    const char* name;
    BuiltBase base;
  } cases[] = {
      {"append", Build({M(), M()}, {0, 1}, {})},
      {"append to a base without messages", Build({}, {}, {})},
      {"append after a free frame too small", Build({M(), F(-1)}, {0}, {1})},
      {"take the only free frame", Build({M(), F(0)}, {0}, {1})},
      {"take the first free frame", Build({M(), F(0), F(-1)}, {0}, {1, 2})},
      {"take a middle free frame", Build({M(), F(-1), F(0), F(-1)}, {0}, {1, 2, 3})},
      {"take the last free frame", Build({M(), F(-1), F(0)}, {0}, {1, 2})},
      {"take a free frame in a base without messages", Build({F(0), F(-1)}, {}, {0, 1})},
  };
  const std::string message = [&] {
    const SquishMessage m = NextMessage();
    return std::string(m.bytes.begin(), m.bytes.end());
  }();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Readable before = ReadThroughIndex(c.base.data, c.base.index);
    ASSERT_EQ("", before.error);
    BuiltBase full;
    {
      testing_support::ScopedTempDir dir;
      WriteHostFile(dir.Path("reports.sqd"), c.base.data);
      WriteHostFile(dir.Path("reports.sqi"), c.base.index);
      platform::TestEnv env(dir.path());
      ASSERT_TRUE(PostWith(env).ok());
      full.data = ReadHostFile(dir.Path("reports.sqd"));
      full.index = ReadHostFile(dir.Path("reports.sqi"));
    }
    std::map<std::string, int> outcomes;
    for (int k = 1;; ++k) {
      SCOPED_TRACE(k);
      testing_support::ScopedTempDir dir;
      WriteHostFile(dir.Path("reports.sqd"), c.base.data);
      WriteHostFile(dir.Path("reports.sqi"), c.base.index);
      CrashingEnv crashing(dir.path(), k);
      const platform::Status s = PostWith(crashing);
      const std::string data = ReadHostFile(dir.Path("reports.sqd"));
      const std::string index = ReadHostFile(dir.Path("reports.sqi"));
      if (!crashing.dead()) {  // the posting made fewer than k writes
        ASSERT_TRUE(s.ok()) << s.message;
        break;
      }
      // Every earlier message reads back whole; the crashed one, once it
      // counts, too.
      const Readable after = ReadThroughIndex(data, index);
      ASSERT_EQ("", after.error);
      std::vector<std::string> expected = before.messages;
      const bool counted = after.messages.size() == before.messages.size() + 1;
      if (counted) expected.push_back(message);
      EXPECT_EQ(expected, after.messages);

      // What another reader meets, for the closing figures.
      std::string state;
      if (data == full.data && index == full.index) {
        state = "the complete posting";
      } else if (data == c.base.data && index == c.base.index) {
        state = "the old base";
      } else if (!counted) {
        state = ChainLength(data, 112) == ChainLength(c.base.data, 112)
                    ? "old messages and forward chains; changes only where no reader looks"
                    : "old messages; the free frame taken is off the free chain, its room unused";
      } else {
        state = ChainLength(data, 104) == static_cast<int>(after.messages.size())
                    ? "new message counted; chains complete"
                    : "new message counted; the forward chain stops one short of it";
      }
      ++outcomes[state];

      // The next posting goes in, after all of them.
      platform::TestEnv env(dir.path());
      const platform::Status next = PostWith(env);
      ASSERT_TRUE(next.ok()) << next.message;
      const Readable later = ReadThroughIndex(ReadHostFile(dir.Path("reports.sqd")), ReadHostFile(dir.Path("reports.sqi")));
      ASSERT_EQ("", later.error);
      expected.push_back(message);
      EXPECT_EQ(expected, later.messages);
    }
    std::cout << c.name << ":\n";
    for (const auto& [state, n] : outcomes) std::cout << "  " << n << " x " << state << "\n";
  }
}

}  // namespace
}  // namespace msgbase
