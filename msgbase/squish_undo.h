// A file that can be put back as it was: before every write, and before a
// truncate that shortens it, it reads and keeps the bytes about to be lost,
// and Restore() writes them back and returns the file to its old size.
#ifndef TALLY_MSGBASE_SQUISH_UNDO_H_
#define TALLY_MSGBASE_SQUISH_UNDO_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/env.h"

namespace msgbase {

class UndoFile : public platform::File {
 public:
  explicit UndoFile(std::unique_ptr<platform::File> inner) : inner_(std::move(inner)) {}

  // Takes the file's present size and contents as the state to return to.
  platform::Status Start();
  std::uint64_t old_size() const { return old_size_; }

  // Reads the bytes that a write or truncate would lose first; a failure of
  // that read fails the call before anything is changed.
  platform::Status Read(std::span<std::uint8_t> buf, std::size_t* done) override;
  platform::Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> buf, std::size_t* done) override;
  platform::Status Write(std::span<const std::uint8_t> data) override;
  platform::Status Seek(std::uint64_t offset) override;
  platform::Status Size(std::uint64_t* size) override;
  platform::Status Truncate(std::uint64_t size) override;
  platform::Status LastWriteTime(platform::LocalTime* time) override;
  platform::Status Close() override;

  // Writes back what was kept, newest first, and truncates to the old size.
  // Ok when every call succeeded (and at once when nothing was changed);
  // otherwise the first failure, after trying every step.
  platform::Status Restore();
  // Hands in the same file, opened again, after a failed Close, so that
  // Restore() can still reach it.
  void Reopen(std::unique_ptr<platform::File> inner) { inner_ = std::move(inner); }

 private:
  struct Region {
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;
  };
  // Keeps the bytes of [from, to) that the file holds now and held before.
  platform::Status Keep(std::uint64_t from, std::uint64_t to);

  std::unique_ptr<platform::File> inner_;
  std::uint64_t old_size_ = 0;
  std::uint64_t size_ = 0;  // the size as our own calls left it
  std::uint64_t pos_ = 0;
  std::vector<Region> kept_;
  bool changed_ = false;
};

}  // namespace msgbase

#endif  // TALLY_MSGBASE_SQUISH_UNDO_H_
