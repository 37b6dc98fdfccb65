#include "msgbase/squish_writer.h"

#include <optional>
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

// One file of a base as a posting holds it.
struct BaseFile {
  std::string path;                // the name the file has now
  std::string final_path;          // the base's name for it
  std::unique_ptr<UndoFile> file;  // null until opened
  bool created = false;            // made by this posting
};

// The one place that undoes a posting: unless Commit() was called, the
// destructor puts both files back as they were (removing a file that the
// posting made) and closes them. The index goes first, while the data
// file's lock still keeps other programs out; a file that the posting made
// is removed before it is closed, so that no other run ever locks it
// under its name.
class Rollback {
 public:
  Rollback(platform::Env& env, BaseFile& data, BaseFile& index) : env_(env), data_(data), index_(index) {}
  Rollback(const Rollback&) = delete;
  Rollback& operator=(const Rollback&) = delete;
  ~Rollback() {
    if (committed_) return;
    Undo(index_);
    Undo(data_);
  }
  void Commit() { committed_ = true; }

 private:
  void Undo(BaseFile& f) {
    if (f.file == nullptr) return;
    if (f.created) {
      env_.Remove(f.path);
    } else {
      f.file->Restore();
    }
    f.file->Close();
  }

  platform::Env& env_;
  BaseFile& data_;
  BaseFile& index_;
  bool committed_ = false;
};

// One posting into one base. The data file's lock is held from before the
// header is read (or, for a new base, before its first byte is written)
// until both files are closed; the data file is opened once only, since
// closing any descriptor of a file drops the process's lock on it. No step
// undoes anything: a step that fails returns its status and the Rollback
// of Run() puts the base back. The signals that end a run are held from
// the first change to the last change or the undo.
//
// A new base is made under temporary names beside the final ones, the
// temporary data file locked from before it is made ready, and is put in
// place by renames that never replace: the index first, the data file
// last, so that a data file under its final name always belongs to a
// whole base. The temporary data file's lock lets one run at a time make
// the base; a run that gets it after another one made the base posts into
// that base.
class SquishPosting {
 public:
  SquishPosting(platform::Env& env, std::string_view base_path, const SquishMessage& message)
      : env_(env), message_(message) {
    data_.final_path = std::string(base_path) + ".sqd";
    index_.final_path = std::string(base_path) + ".sqi";
    data_.path = data_.final_path;
    index_.path = index_.final_path;
  }

  platform::Status Run() {
    Rollback rollback(env_, data_, index_);
    SquishPlan plan;
    platform::Status s = Open();
    if (s.ok()) s = Plan(&plan);
    if (s.ok()) {
      if (!hold_) hold_.emplace(env_);
      s = Write(plan);
    }
    if (s.ok()) s = CloseIndex();
    if (s.ok() && data_.created) s = PutInPlace();
    if (!s.ok()) return s;
    // Once the index is closed (and a new base is in place) the posting
    // stands. A failed close of the data file comes after the lock is
    // gone, so it is not undone: the message then stays in the base
    // although the posting reports it.
    rollback.Commit();
    return About(data_.path, "close", data_.file->Close());
  }

 private:
  // Opens the data file under its lock, or makes a new base, and then the
  // index file. An existing data file is never paired with a new index.
  platform::Status Open() {
    std::unique_ptr<platform::File> file;
    platform::Status s = env_.OpenExclusive(data_.path, &file);
    if (s.code == platform::Code::kFileNotFound) {
      s = OpenNewBase(&file);
      if (s.code != platform::Code::kExists) return s;
      // Another run made the base meanwhile.
      s = env_.OpenExclusive(data_.path, &file);
    }
    if (!s.ok()) return About(data_.path, "open", s);
    data_.file = std::make_unique<UndoFile>(std::move(file));
    if (s = About(data_.path, "size", data_.file->Start()); !s.ok()) return s;
    // An empty data file (another writer's creation that failed) holds no
    // message: the base is made anew in it, under its lock, with an index
    // of one record.
    empty_base_ = !data_.created && data_.file->old_size() == 0;

    s = env_.OpenExclusive(index_.path, &file);
    if (s.code == platform::Code::kFileNotFound && empty_base_) {
      s = env_.CreateExclusive(index_.path, &file);
      if (!s.ok()) return About(index_.path, "create", s);
      index_.created = true;
    }
    if (!s.ok()) return About(index_.path, "open", s);
    index_.file = std::make_unique<UndoFile>(std::move(file));
    return About(index_.path, "size", index_.file->Start());
  }

  // Takes the lock of the temporary data file and, when the base is still
  // missing, makes both temporary files ready, empty: kExists when the
  // base is there by now. A file that a dead run left under a temporary
  // name (or a link to some other file) is never written into: it goes,
  // under its lock, and a new file is made in its place.
  platform::Status OpenNewBase(std::unique_ptr<platform::File>* file) {
    data_.path = data_.final_path + ".tmp";
    // Held from before the first file is made, so that no signal leaves a
    // temporary file behind.
    hold_.emplace(env_);
    platform::Status s;
    for (int attempt = 0;; ++attempt) {
      std::unique_ptr<platform::File> held;
      s = env_.OpenOrCreateLocked(data_.path, &held);
      if (!s.ok()) return About(data_.path, "create", s);
      if (s = BaseAppeared(held); !s.ok()) return s;
      // An empty file under its lock holds nothing of anyone's: it is used
      // as it is (a host may refuse to remove a file that is open).
      std::uint64_t size = 0;
      if (s = held->Size(&size); !s.ok()) {
        env_.Remove(data_.path);
        held->Close();
        return About(data_.path, "size", s);
      }
      if (size == 0) {
        *file = std::move(held);
        break;
      }
      // The run that holds the old file's lock may replace it; the new
      // file takes over the name and, once locked, the lock's part.
      s = env_.Remove(data_.path);
      std::unique_ptr<platform::File> made;
      if (s.ok() || s.code == platform::Code::kFileNotFound) s = env_.CreateExclusive(data_.path, &made);
      if (s.ok()) s = made->Close();
      if (s.ok()) s = env_.OpenOrCreateLocked(data_.path, file);
      if (s.ok()) {
        s = held->Close();
        if (s.ok()) break;
        env_.Remove(data_.path);
        (*file)->Close();
        return About(data_.path, "close", s);
      }
      // Another run made the name meanwhile: its lock decides. Otherwise
      // what this run made goes, while the old lock still keeps others out.
      if (s.code != platform::Code::kExists) env_.Remove(data_.path);
      held->Close();
      if (s.code != platform::Code::kExists || attempt == 2) return About(data_.path, "create", s);
    }
    // From here on the Rollback removes the temporary data file.
    data_.created = true;
    data_.file = std::make_unique<UndoFile>(std::move(*file));
    if (s = BaseAppeared(nullptr); !s.ok()) return s;
    if (s = About(data_.path, "size", data_.file->Start()); !s.ok()) return s;
    if (data_.file->old_size() > 0) {
      if (s = About(data_.path, "empty", data_.file->Truncate(0)); !s.ok()) return s;
      if (s = About(data_.path, "size", data_.file->Start()); !s.ok()) return s;
    }

    index_.path = index_.final_path + ".tmp";
    s = env_.Remove(index_.path);
    if (!s.ok() && s.code != platform::Code::kFileNotFound) return About(index_.path, "remove", s);
    s = env_.CreateExclusive(index_.path, file);
    if (!s.ok()) return About(index_.path, "create", s);
    index_.created = true;
    index_.file = std::make_unique<UndoFile>(std::move(*file));
    return platform::Status::Ok();
  }

  // Ok while the base's data file is still missing. Otherwise removes the
  // temporary data file, whose lock this run holds (in `held`, or in
  // data_.file), closes it and gives kExists.
  platform::Status BaseAppeared(std::unique_ptr<platform::File>& held) {
    platform::EntryInfo info;
    platform::Status s = env_.Stat(data_.final_path, &info);
    if (s.code == platform::Code::kFileNotFound) return platform::Status::Ok();
    if (!s.ok()) {
      if (held != nullptr) {
        env_.Remove(data_.path);
        held->Close();
      }
      return About(data_.final_path, "look up", s);
    }
    env_.Remove(data_.path);
    if (held != nullptr) held->Close();
    if (data_.file != nullptr) data_.file->Close();
    data_.file.reset();
    data_.created = false;
    data_.path = data_.final_path;
    return platform::Status::Error(platform::Code::kExists, data_.final_path + ": made by another run");
  }
  platform::Status BaseAppeared(std::nullptr_t) {
    std::unique_ptr<platform::File> none;
    return BaseAppeared(none);
  }

  // Renames the temporary files of a new base to the base's names, the
  // data file last. An index file without a data file belongs to no base
  // (a dead run may have left it): it goes first, once a fresh look under
  // the lock finds the data file still missing; when it is a symbolic
  // link, the link goes, not what it points to. A data file that another
  // writer made meanwhile gives kExists: the base is theirs. Once the
  // index is in place it goes again only while no data file stands beside
  // it, as a writer that makes the same base may have taken it up.
  platform::Status PutInPlace() {
    platform::EntryInfo info;
    platform::Status s = env_.Stat(index_.final_path, &info);
    if (s.ok()) {
      s = env_.Stat(data_.final_path, &info);
      if (s.ok()) return platform::Status::Error(platform::Code::kExists, data_.final_path + ": made by another writer");
      if (s.code != platform::Code::kFileNotFound) return About(data_.final_path, "look up", s);
      s = About(index_.final_path, "remove the index left without its data file", env_.Remove(index_.final_path));
    }
    if (s.code != platform::Code::kFileNotFound && !s.ok()) return About(index_.final_path, "look up", s);
    s = env_.Rename(index_.path, index_.final_path);
    if (!s.ok()) return About(index_.path, "rename to " + index_.final_path, s);
    index_.path = index_.final_path;
    index_.file.reset();  // closed already; the rollback leaves it alone
    s = env_.Rename(data_.path, data_.final_path);
    if (!s.ok()) {
      // The index goes again only while no data file stands beside it.
      if (env_.Stat(data_.final_path, &info).code == platform::Code::kFileNotFound) env_.Remove(index_.final_path);
      return About(data_.path, "rename to " + data_.final_path, s);
    }
    data_.path = data_.final_path;
    return platform::Status::Ok();
  }

  platform::Status Plan(SquishPlan* plan) {
    if (data_.created || empty_base_) {
      *plan = PlanNewSquishBase(message_);
      return platform::Status::Ok();
    }
    const SquishFiles files{*data_.file, data_.file->old_size(), *index_.file, index_.file->old_size()};
    return About(data_.path, "plan", PlanSquishPosting(files, message_, plan));
  }

  // One write of a posting: `bytes` at `offset` of `file`, or, without
  // bytes, cutting `file` to `offset`.
  struct WriteStep {
    BaseFile* file;
    std::string what;
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;
  };

  // Every write of a posting, in the order it is made. The order is chosen
  // so that a process that dies after any one of them leaves every earlier
  // message readable through the index, a base that the next posting takes
  // as it is, and one that another writer, trusting LastFrame and
  // EndOfData, extends into a whole chain:
  //  1. the index record, past the MessageCount records that readers take;
  //  2. the free frame to be taken leaves the free chain: its successor's
  //     PrevFrame, its predecessor's NextFrame, then the chain's ends in
  //     the base header. It then belongs to no chain (its room is lost, at
  //     worst, should the process die here);
  //  3. the frame header and the message, in one write, into room that
  //     nothing refers to: that free frame, or the space past EndOfData;
  //  4. the old last frame's NextFrame, which names the new frame: a
  //     message that does not count yet, whose NextFrame the next writer
  //     sets to its own frame;
  //  5. the base header: the message counts from here on, through the
  //     index, LastFrame and the forward chain.
  // Before all of them, a forward chain that a dead posting left one short
  // is linked again; it names a message that already counts.
  std::vector<WriteStep> WriteSteps(const SquishPlan& plan) {
    std::vector<WriteStep> steps;
    if (plan.mend_chain) steps.push_back(LinkStep(*plan.mend_chain));
    steps.push_back({&index_, "write the index record", plan.index_offset, EncodeIndexRecord(plan.record)});
    for (const SquishLinkWrite& link : plan.unlink) steps.push_back(LinkStep(link));
    if (plan.free_ends) {
      steps.push_back({&data_, "write the free chain's ends", 0, EncodeBaseHeader(*plan.free_ends)});
    }
    if (data_.created || empty_base_) {
      // A new base: the index holds the one record, and the data file is
      // written in one go, so that it is never a header without its frame
      // or a frame without its header.
      if (index_.file->old_size() > kSquishIndexRecordSize) {
        steps.push_back({&index_, "cut the index", kSquishIndexRecordSize, {}});
      }
      std::vector<std::uint8_t> bytes = EncodeBaseHeader(plan.base);
      const std::vector<std::uint8_t> frame = EncodeFrameHeader(plan.frame);
      bytes.insert(bytes.end(), frame.begin(), frame.end());
      bytes.insert(bytes.end(), message_.bytes.begin(), message_.bytes.end());
      steps.push_back({&data_, "write the base", 0, std::move(bytes)});
      return steps;
    }
    std::vector<std::uint8_t> frame = EncodeFrameHeader(plan.frame);
    frame.insert(frame.end(), message_.bytes.begin(), message_.bytes.end());
    steps.push_back({&data_, "write the message frame", plan.frame_offset, std::move(frame)});
    if (plan.link_last) steps.push_back(LinkStep(*plan.link_last));
    steps.push_back({&data_, "write the base header", 0, EncodeBaseHeader(plan.base)});
    return steps;
  }

  WriteStep LinkStep(const SquishLinkWrite& link) {
    std::vector<std::uint8_t> field(4);
    common::EncodeFixed32(field.data(), link.value);
    return {&data_, "write the chain field at " + std::to_string(link.offset), link.offset, std::move(field)};
  }

  platform::Status Write(const SquishPlan& plan) {
    for (const WriteStep& step : WriteSteps(plan)) {
      UndoFile& f = *step.file->file;
      const platform::Status s =
          step.bytes.empty() ? f.Truncate(step.offset) : WriteAt(f, step.offset, step.bytes);
      if (!s.ok()) return About(step.file->path, step.what, s);
    }
    return platform::Status::Ok();
  }

  // Closes the index while the data file's lock still keeps other programs
  // out. When the close fails, the index is opened again (under the same
  // lock) so that the rollback can still reach it.
  platform::Status CloseIndex() {
    const platform::Status s = About(index_.path, "close", index_.file->Close());
    if (!s.ok() && !index_.created) {
      std::unique_ptr<platform::File> file;
      if (env_.OpenExclusive(index_.path, &file).ok()) index_.file->Reopen(std::move(file));
    }
    return s;
  }

  platform::Env& env_;
  const SquishMessage& message_;
  // Released after the Rollback of Run() has done its work.
  std::optional<platform::TerminationHold> hold_;
  BaseFile data_;
  BaseFile index_;
  bool empty_base_ = false;  // an existing data file of 0 bytes
};

}  // namespace

platform::Status PostToSquishBase(platform::Env& env, std::string_view base_path, const fido::MsgHeader& header,
                                  const MessageBody& body, MsgId& msg_id, int chrs_code_page) {
  // The message is built before any file is opened, so the MSGID serial
  // advances even when the posting fails.
  SquishMessage message;
  BuildSquishMessage(env, header, body, msg_id, &message, chrs_code_page);
  platform::Status s = SquishPosting(env, base_path, message).Run();
  // Another writer made the base while this run made it too: the message
  // goes into theirs.
  if (s.code == platform::Code::kExists) s = SquishPosting(env, base_path, message).Run();
  return s;
}

}  // namespace msgbase
