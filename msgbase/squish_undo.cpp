#include "msgbase/squish_undo.h"

#include <algorithm>

#include "msgbase/squish_io.h"

namespace msgbase {

namespace {
platform::Status KeepFailed() { return platform::Status::Error(platform::Code::kError, "cannot keep old bytes"); }
}  // namespace

bool UndoFile::Start() {
  if (!inner_->Size(&old_size_).ok()) return false;
  size_ = old_size_;
  return true;
}

bool UndoFile::Keep(std::uint64_t from, std::uint64_t to) {
  // Bytes past the old size need no keeping: the final truncate drops them.
  // Bytes past the present size were kept by the truncate that cut them.
  to = std::min({to, old_size_, size_});
  if (from >= to) return true;
  Region region{from, std::vector<std::uint8_t>(static_cast<std::size_t>(to - from))};
  if (!ReadAt(*inner_, from, region.bytes) || !inner_->Seek(pos_).ok()) return false;
  kept_.push_back(std::move(region));
  return true;
}

platform::Status UndoFile::Read(std::span<std::uint8_t> buf, std::size_t* done) {
  platform::Status s = inner_->Read(buf, done);
  if (s.ok()) pos_ += *done;
  return s;
}

platform::Status UndoFile::Write(std::span<const std::uint8_t> data) {
  if (!Keep(pos_, pos_ + data.size())) return KeepFailed();
  changed_ = true;
  platform::Status s = inner_->Write(data);
  if (s.ok()) {
    pos_ += data.size();
    size_ = std::max(size_, pos_);
  }
  return s;
}

platform::Status UndoFile::Seek(std::uint64_t offset) {
  platform::Status s = inner_->Seek(offset);
  if (s.ok()) pos_ = offset;
  return s;
}

platform::Status UndoFile::Size(std::uint64_t* size) { return inner_->Size(size); }

platform::Status UndoFile::Truncate(std::uint64_t size) {
  if (!Keep(size, size_)) return KeepFailed();
  changed_ = true;
  platform::Status s = inner_->Truncate(size);
  if (s.ok()) size_ = size;
  return s;
}

platform::Status UndoFile::LastWriteTime(platform::LocalTime* time) { return inner_->LastWriteTime(time); }

platform::Status UndoFile::Close() { return inner_->Close(); }

bool UndoFile::Restore() {
  if (!changed_) return true;
  bool ok = true;
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    ok = WriteAt(*inner_, it->offset, it->bytes) && ok;
  }
  ok = inner_->Truncate(old_size_).ok() && ok;
  if (ok) {
    kept_.clear();
    changed_ = false;
    size_ = old_size_;
  }
  return ok;
}

}  // namespace msgbase
