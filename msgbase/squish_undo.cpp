#include "msgbase/squish_undo.h"

#include <algorithm>

#include "msgbase/squish_io.h"

namespace msgbase {

platform::Status UndoFile::Start() {
  platform::Status s = inner_->Size(&old_size_);
  size_ = old_size_;
  return s;
}

platform::Status UndoFile::Keep(std::uint64_t from, std::uint64_t to) {
  // Bytes past the old size need no keeping: the final truncate drops them.
  // Bytes past the present size were kept by the truncate that cut them.
  to = std::min({to, old_size_, size_});
  if (from >= to) return platform::Status::Ok();
  Region region{from, std::vector<std::uint8_t>(static_cast<std::size_t>(to - from))};
  platform::Status s = msgbase::ReadAt(*inner_, from, region.bytes);
  if (s.ok()) s = inner_->Seek(pos_);
  if (!s.ok()) return platform::Status::Error(s.code, "cannot keep the bytes to be overwritten: " + s.message);
  kept_.push_back(std::move(region));
  return s;
}

platform::Status UndoFile::Read(std::span<std::uint8_t> buf, std::size_t* done) {
  platform::Status s = inner_->Read(buf, done);
  if (s.ok()) pos_ += *done;
  return s;
}

platform::Status UndoFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buf, std::size_t* done) {
  return inner_->ReadAt(offset, buf, done);
}

platform::Status UndoFile::Write(std::span<const std::uint8_t> data) {
  if (platform::Status s = Keep(pos_, pos_ + data.size()); !s.ok()) return s;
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
  if (platform::Status s = Keep(size, size_); !s.ok()) return s;
  changed_ = true;
  platform::Status s = inner_->Truncate(size);
  if (s.ok()) size_ = size;
  return s;
}

platform::Status UndoFile::LastWriteTime(platform::LocalTime* time) { return inner_->LastWriteTime(time); }

platform::Status UndoFile::Close() { return inner_->Close(); }

platform::Status UndoFile::Restore() {
  if (!changed_) return platform::Status::Ok();
  platform::Status first;
  const auto note = [&first](platform::Status s) {
    if (first.ok()) first = std::move(s);
  };
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) note(WriteAt(*inner_, it->offset, it->bytes));
  note(inner_->Truncate(old_size_));
  if (first.ok()) {
    kept_.clear();
    changed_ = false;
    size_ = old_size_;
  }
  return first;
}

}  // namespace msgbase
