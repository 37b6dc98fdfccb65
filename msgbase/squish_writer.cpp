#include "msgbase/squish_writer.h"

#include <string>

#include "common/endian.h"
#include "msgbase/squish_io.h"
#include "msgbase/squish_message.h"
#include "msgbase/squish_plan.h"
#include "msgbase/squish_undo.h"

namespace msgbase {

namespace {

// `s` with `path` and what was being done in front of its message.
platform::Status About(const std::string& path, std::string_view doing, platform::Status s) {
  if (s.ok()) return s;
  return platform::Status::Error(s.code, path + ": " + std::string(doing) + ": " + s.message);
}

// One posting into one base. The data file's lock (taken by OpenExclusive
// on an existing base) is held from before the header is read until both
// files are closed; the data file is opened once only, since closing any
// descriptor of a file drops the process's lock on it.
class SquishPosting {
 public:
  SquishPosting(platform::Env& env, std::string_view base_path, const SquishMessage& message)
      : env_(env),
        data_path_(std::string(base_path) + ".sqd"),
        index_path_(std::string(base_path) + ".sqi"),
        message_(message) {}

  platform::Status Run() {
    std::unique_ptr<platform::File> file;
    const platform::Status s = env_.OpenExclusive(data_path_, &file);
    if (s.code == platform::Code::kFileNotFound) return NewBase();
    if (!s.ok()) return About(data_path_, "open", s);
    data_ = std::make_unique<UndoFile>(std::move(file));
    if (platform::Status s = About(data_path_, "size", data_->Start()); !s.ok()) return Fail(s);
    if (platform::Status s = OpenIndex(); !s.ok()) return Fail(s);
    SquishPlan plan;
    const SquishFiles files{*data_, data_->old_size(), *index_, index_->old_size()};
    if (platform::Status s = About(data_path_, "plan", PlanSquishPosting(files, message_, &plan)); !s.ok()) {
      return Fail(s);
    }
    if (platform::Status s = Write(plan); !s.ok()) return s;
    return Close();
  }

 private:
  // A new base: an empty one whose header is yet to be written, so the
  // message frame goes to offset 256 and its index record to offset 0.
  platform::Status NewBase() {
    std::unique_ptr<platform::File> file;
    // Exclusive creation: a data file that appeared since the open above is
    // never replaced (nor, after a failure, removed).
    if (platform::Status s = env_.CreateExclusive(data_path_, &file); !s.ok()) return About(data_path_, "create", s);
    data_created_ = true;
    data_ = std::make_unique<UndoFile>(std::move(file));
    if (platform::Status s = About(data_path_, "size", data_->Start()); !s.ok()) return Fail(s);
    if (platform::Status s = OpenIndex(); !s.ok()) return Fail(s);
    // An index file left without its data file is replaced.
    if (platform::Status s = Write(PlanNewSquishBase(message_)); !s.ok()) return s;
    if (!index_created_ && index_->old_size() > kSquishIndexRecordSize) {
      platform::Status s = About(index_path_, "truncate", index_->Truncate(kSquishIndexRecordSize));
      if (!s.ok()) return Fail(s);
    }
    return Close();
  }

  // Opens the index file; for a new base it is created when missing. An
  // existing data file is never paired with a new index.
  platform::Status OpenIndex() {
    std::unique_ptr<platform::File> file;
    platform::Status s = env_.OpenExclusive(index_path_, &file);
    if (s.code == platform::Code::kFileNotFound && data_created_) {
      s = env_.CreateExclusive(index_path_, &file);
      index_created_ = s.ok();
    }
    if (!s.ok()) return About(index_path_, "open", s);
    index_ = std::make_unique<UndoFile>(std::move(file));
    return About(index_path_, "size", index_->Start());
  }

  platform::Status Write(const SquishPlan& plan) {
    const auto link = [this](const SquishLinkWrite& l) {
      std::uint8_t field[4];
      common::EncodeFixed32(field, l.value);
      return About(data_path_, "write a chain field at " + std::to_string(l.offset), WriteAt(*data_, l.offset, field));
    };
    for (const SquishLinkWrite& l : plan.unlink) {
      if (platform::Status s = link(l); !s.ok()) return Fail(s);
    }
    if (plan.link_last) {
      if (platform::Status s = link(*plan.link_last); !s.ok()) return Fail(s);
    }
    platform::Status s = About(data_path_, "write the base header", WriteBaseHeader(*data_, plan.base));
    if (s.ok()) {
      s = About(data_path_, "write the frame header", WriteAt(*data_, plan.frame_offset, EncodeFrameHeader(plan.frame)));
    }
    if (s.ok()) {
      s = About(data_path_, "write the message",
                WriteAt(*data_, plan.frame_offset + std::uint64_t{kSquishFrameHeaderSize}, message_.bytes));
    }
    if (s.ok()) {
      s = About(index_path_, "write the index record",
                WriteAt(*index_, plan.index_offset, EncodeIndexRecord(plan.record)));
    }
    return s.ok() ? s : Fail(s);
  }

  // Closes the index first, while the data file's lock still keeps other
  // programs out, so that a failed close can still be undone. A failed
  // close of the data file comes after the lock is gone: the message then
  // stays in the base although the posting reports the failure.
  platform::Status Close() {
    if (platform::Status s = About(index_path_, "close", index_->Close()); !s.ok()) {
      if (!index_created_) {
        std::unique_ptr<platform::File> file;
        if (!env_.OpenExclusive(index_path_, &file).ok()) return Fail(s);
        index_->Reopen(std::move(file));
      }
      return Fail(s);
    }
    return About(data_path_, "close", data_->Close());
  }

  // Puts both files back as they were and closes them; files made for a
  // new base are removed. Returns `why`, the posting's failure.
  platform::Status Fail(platform::Status why) {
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
    return why;
  }

  platform::Env& env_;
  const std::string data_path_;
  const std::string index_path_;
  const SquishMessage& message_;
  std::unique_ptr<UndoFile> data_;
  std::unique_ptr<UndoFile> index_;
  bool data_created_ = false;
  bool index_created_ = false;
};

}  // namespace

platform::Status PostToSquishBase(platform::Env& env, std::string_view base_path, const fido::MsgHeader& header,
                                  const report::ReportLines& lines, MsgId& msg_id) {
  // The message is built before any file is opened, so the MSGID serial
  // advances even when the posting fails.
  SquishMessage message;
  BuildSquishMessage(env, header, lines, msg_id, &message);
  return SquishPosting(env, base_path, message).Run();
}

}  // namespace msgbase
