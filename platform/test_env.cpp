#include "platform/test_env.h"

#include <bit>

namespace platform {

Status InjectedFailure() { return Status::Error(Code::kError, "injected failure"); }

namespace {

class FaultFile : public File {
 public:
  FaultFile(TestEnv* env, std::unique_ptr<File> inner) : env_(env), inner_(std::move(inner)) {}

  Status Read(std::span<std::uint8_t> buf, std::size_t* done) override {
    *done = 0;
    return env_->Count(kOpRead) ? InjectedFailure() : inner_->Read(buf, done);
  }
  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> buf, std::size_t* done) override {
    *done = 0;
    return env_->Count(kOpRead) ? InjectedFailure() : inner_->ReadAt(offset, buf, done);
  }
  Status Write(std::span<const std::uint8_t> data) override {
    if (env_->Count(kOpWrite)) return InjectedFailure();
    return env_->Change(kOpWrite) ? inner_->Write(data) : CrashedFailure();
  }
  Status Seek(std::uint64_t offset) override {
    return env_->Count(kOpSeek) ? InjectedFailure() : inner_->Seek(offset);
  }
  Status Size(std::uint64_t* size) override {
    return env_->Count(kOpSize) ? InjectedFailure() : inner_->Size(size);
  }
  Status Truncate(std::uint64_t size) override {
    if (env_->Count(kOpTruncate)) return InjectedFailure();
    return env_->Change(kOpTruncate) ? inner_->Truncate(size) : CrashedFailure();
  }
  Status LastWriteTime(LocalTime* time) override { return inner_->LastWriteTime(time); }
  Status Close() override {
    if (closed_) return Status::Ok();
    closed_ = true;
    Status s = inner_->Close();
    return env_->Count(kOpClose) ? InjectedFailure() : s;
  }

 private:
  TestEnv* env_;
  std::unique_ptr<File> inner_;
  bool closed_ = false;
};

class FaultListing : public Listing {
 public:
  FaultListing(TestEnv* env, std::unique_ptr<Listing> inner) : env_(env), inner_(std::move(inner)) {}
  Status Next(DirEntry* entry) override {
    return env_->Count(kOpList) ? InjectedFailure() : inner_->Next(entry);
  }

 private:
  TestEnv* env_;
  std::unique_ptr<Listing> inner_;
};

}  // namespace

TestEnv::TestEnv(std::string base_dir)
    : TestEnv(NewHostEnv({.base_dir = std::move(base_dir),
                          .lock_wait_ms = 300,
                          .notice = [this](std::string_view line) { WriteLine(line); }})) {}

TestEnv::TestEnv(std::unique_ptr<Env> inner) : TestEnv(*inner) { owned_ = std::move(inner); }

TestEnv::TestEnv(Env& inner) : ForwardingEnv(inner) {
  now_.year = 1997;
  now_.month = 10;
  now_.day = 5;
  now_.weekday = 0;
  now_.hour = 9;
  now_.minute = 5;
  now_.second = 3;
}

void TestEnv::WriteLine(std::string_view line) {
  console_.append(line);
  console_.push_back('\n');
}

void TestEnv::FailAt(unsigned ops, int n) {
  fail_ops_ = n > 0 ? ops : 0;
  fail_countdown_ = n;
  injected_ = false;
}

int TestEnv::Calls(unsigned ops) const {
  int total = 0;
  for (int i = 0; i < 11; ++i) {
    if (ops & (1u << i)) total += counts_[i];
  }
  return total;
}

bool TestEnv::Count(Op op) {
  const int index = std::countr_zero(static_cast<unsigned>(op));
  if (index < 11) ++counts_[index];
  if (!(fail_ops_ & op)) return false;
  if (--fail_countdown_ != 0) return false;
  fail_ops_ = 0;
  injected_ = true;
  return true;
}

Status TestEnv::WrapFile(Status s, std::unique_ptr<File>* file) {
  if (s.ok()) *file = std::make_unique<FaultFile>(this, std::move(*file));
  return s;
}

Status TestEnv::OpenRead(std::string_view path, std::unique_ptr<File>* file) {
  if (Count(kOpOpen)) return InjectedFailure();
  return WrapFile(inner().OpenRead(path, file), file);
}

Status TestEnv::OpenExclusive(std::string_view path, std::unique_ptr<File>* file) {
  if (Count(kOpOpen)) return InjectedFailure();
  return WrapFile(inner().OpenExclusive(path, file), file);
}

Status TestEnv::Create(std::string_view path, std::unique_ptr<File>* file) {
  if (Count(kOpOpen)) return InjectedFailure();
  if (!Change(kOpOpen)) return CrashedFailure();
  return WrapFile(inner().Create(path, file), file);
}

Status TestEnv::CreateExclusive(std::string_view path, std::unique_ptr<File>* file) {
  if (Count(kOpOpen)) return InjectedFailure();
  if (!Change(kOpOpen)) return CrashedFailure();
  return WrapFile(inner().CreateExclusive(path, file), file);
}

Status TestEnv::Remove(std::string_view path) {
  if (Count(kOpRemove)) return InjectedFailure();
  if (!Change(kOpRemove)) return CrashedFailure();
  return inner().Remove(path);
}

Status TestEnv::OpenListing(std::string_view pattern, std::uint8_t mask, std::unique_ptr<Listing>* listing) {
  if (Count(kOpList)) return InjectedFailure();
  Status s = inner().OpenListing(pattern, mask, listing);
  if (s.ok()) *listing = std::make_unique<FaultListing>(this, std::move(*listing));
  return s;
}

void TestEnv::WriteError(std::string_view line) {
  errors_.append(line);
  errors_.push_back('\n');
}

std::string TestEnv::GetEnvVar(std::string_view name) {
  const auto it = vars_.find(name);
  return it == vars_.end() ? std::string() : it->second;
}

Status CrashedFailure() { return Status::Error(Code::kError, "process is dead"); }

Status TestEnv::Rename(std::string_view from, std::string_view to) {
  if (Count(kOpRename)) return InjectedFailure();
  if (!Change(kOpRename)) return CrashedFailure();
  return inner().Rename(from, to);
}

Status TestEnv::RenameReplacing(std::string_view from, std::string_view to) {
  if (Count(kOpRename)) return InjectedFailure();
  if (!Change(kOpRename)) return CrashedFailure();
  return inner().RenameReplacing(from, to);
}

Status TestEnv::OpenOrCreateLocked(std::string_view path, std::unique_ptr<File>* file) {
  if (Count(kOpOpen)) return InjectedFailure();
  if (!Change(kOpOpen)) return CrashedFailure();
  return WrapFile(inner().OpenOrCreateLocked(path, file), file);
}

Status TestEnv::Stat(std::string_view path, EntryInfo* info) {
  if (Count(kOpStat)) return InjectedFailure();
  return inner().Stat(path, info);
}

void TestEnv::HoldTermination() {
  ++hold_depth_;
  inner().HoldTermination();
}

void TestEnv::ReleaseTermination() {
  if (hold_depth_ > 0) --hold_depth_;
  inner().ReleaseTermination();
}

void TestEnv::CrashAfter(unsigned ops, int n) {
  crash_ops_ = n > 0 ? ops : 0;
  crash_countdown_ = n;
  crashed_ = false;
}

bool TestEnv::Change(Op op) {
  if (crashed_) return false;
  // Creating opens are changes of the directory, not of a file's bytes.
  if (op != kOpOpen) ++(hold_depth_ > 0 ? held_changes_ : unheld_changes_);
  if (op == kOpOpen && hold_depth_ == 0) ++unheld_opens_;
  if ((crash_ops_ & op) && --crash_countdown_ == 0) crashed_ = true;
  return true;
}

}  // namespace platform
