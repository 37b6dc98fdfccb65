#include "msgbase/squish_writer.h"

#include <string>

#include "common/endian.h"
#include "msgbase/squish_io.h"
#include "msgbase/squish_message.h"
#include "msgbase/squish_plan.h"
#include "msgbase/squish_undo.h"

namespace msgbase {

namespace {

// One posting into one base. The data file's lock (taken by OpenExclusive
// on an existing base) is held from before the header is read until both
// files are closed; the data file is opened once only, since closing any
// descriptor of a file drops the process's lock on it.
class SquishPosting {
 public:
  SquishPosting(platform::Env& env, std::string_view base_path, const SquishMessage& message,
                std::uint16_t total_len)
      : env_(env),
        data_path_(std::string(base_path) + ".sqd"),
        index_path_(std::string(base_path) + ".sqi"),
        message_(message),
        total_len_(total_len) {}

  bool Run() {
    std::unique_ptr<platform::File> file;
    const platform::Status s = env_.OpenExclusive(data_path_, &file);
    if (s.code == platform::Code::kFileNotFound) return NewBase();
    if (!s.ok()) return false;
    data_ = std::make_unique<UndoFile>(std::move(file));
    SquishBaseHeader base;
    if (!data_->Start() || !ReadBaseHeader(*data_, &base) || !OpenIndex()) return Fail();
    SquishPlan plan;
    if (!PlanSquishPosting(*data_, data_->old_size(), index_->old_size(), base, total_len_,
                           message_.ControlLength, message_.NameHash, &plan)) {
      return Fail();
    }
    return Write(plan) && Close();
  }

 private:
  // A new base: an empty one whose header is yet to be written, so the
  // message frame goes to offset 256 and its index record to offset 0.
  bool NewBase() {
    std::unique_ptr<platform::File> file;
    // Exclusive creation: a data file that appeared since the open above is
    // never replaced (nor, after a failure, removed).
    if (!env_.CreateExclusive(data_path_, &file).ok()) return false;
    data_created_ = true;
    data_ = std::make_unique<UndoFile>(std::move(file));
    if (!data_->Start() || !OpenIndex()) return Fail();
    SquishPlan plan;
    if (!PlanSquishPosting(*data_, kSquishBaseHeaderSize, index_->old_size(), SquishBaseHeader(), total_len_,
                           message_.ControlLength, message_.NameHash, &plan)) {
      return Fail();
    }
    // An index file left without its data file is replaced.
    if (!Write(plan)) return false;
    if (!index_created_ && index_->old_size() > kSquishIndexRecordSize &&
        !index_->Truncate(kSquishIndexRecordSize).ok()) {
      return Fail();
    }
    return Close();
  }

  // Opens the index file; for a new base it is created when missing. An
  // existing data file is never paired with a new index.
  bool OpenIndex() {
    std::unique_ptr<platform::File> file;
    platform::Status s = env_.OpenExclusive(index_path_, &file);
    if (s.code == platform::Code::kFileNotFound && data_created_) {
      s = env_.CreateExclusive(index_path_, &file);
      index_created_ = s.ok();
    }
    if (!s.ok()) return false;
    index_ = std::make_unique<UndoFile>(std::move(file));
    return index_->Start();
  }

  bool Write(const SquishPlan& plan) {
    for (const SquishLinkWrite& link : plan.links) {
      std::uint8_t field[4];
      common::EncodeFixed32(field, link.value);
      if (!WriteAt(*data_, link.offset, field)) return Fail();
    }
    if (!WriteBaseHeader(*data_, plan.base) ||
        !WriteAt(*data_, plan.frame_offset, EncodeFrameHeader(plan.frame)) ||
        !WriteAt(*data_, plan.frame_offset + std::uint64_t{kSquishFrameHeaderSize}, message_.bytes) ||
        !WriteAt(*index_, plan.index_offset, EncodeIndexRecord(plan.record))) {
      return Fail();
    }
    return true;
  }

  // Closes the index first, while the data file's lock still keeps other
  // programs out, so that a failed close can still be undone. A failed
  // close of the data file comes after the lock is gone: the message then
  // stays in the base although the result is false.
  bool Close() {
    if (!index_->Close().ok()) {
      if (!index_created_) {
        std::unique_ptr<platform::File> file;
        if (!env_.OpenExclusive(index_path_, &file).ok()) return Fail();
        index_->Reopen(std::move(file));
      }
      return Fail();
    }
    return data_->Close().ok();
  }

  // Puts both files back as they were and closes them; files made for a
  // new base are removed. Always false, the result of the posting.
  bool Fail() {
    if (index_ != nullptr) {
      if (index_created_) {
        index_->Close();
        env_.Remove(index_path_);
      } else {
        index_->Restore();
        index_->Close();
      }
    }
    if (data_ != nullptr) {
      if (data_created_) {
        data_->Close();
        env_.Remove(data_path_);
      } else {
        data_->Restore();
        data_->Close();
      }
    }
    return false;
  }

  platform::Env& env_;
  const std::string data_path_;
  const std::string index_path_;
  const SquishMessage& message_;
  const std::uint16_t total_len_;
  std::unique_ptr<UndoFile> data_;
  std::unique_ptr<UndoFile> index_;
  bool data_created_ = false;
  bool index_created_ = false;
};

}  // namespace

bool PostToSquishBase(platform::Env& env, std::string_view base_path, const fido::MsgHeader& header,
                      const report::ReportLines& lines, MsgId& msg_id) {
  // The message is built before any file is opened, so the MSGID serial
  // advances even when the posting fails.
  SquishMessage message;
  const std::uint16_t total_len = BuildSquishMessage(env, header, lines, msg_id, &message);
  return SquishPosting(env, base_path, message, total_len).Run();
}

}  // namespace msgbase
