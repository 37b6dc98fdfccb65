#include "msgbase/jam_writer.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/endian.h"
#include "msgbase/squish_io.h"
#include "msgbase/squish_undo.h"

namespace msgbase {

namespace {

platform::Status JamAbout(const std::string& path, std::string_view doing, platform::Status s) {
  if (s.ok()) return s;
  return platform::Status::Error(s.code, path + ": " + std::string(doing) + ": " + s.message);
}

platform::Status Damaged(std::string_view check, const std::string& found) {
  return platform::Status::Error(platform::Code::kError, "damaged base [" + std::string(check) + "]: " + found);
}

// One file of a base as a posting holds it.
struct JamFile {
  std::string path;        // the name the file has now
  std::string final_path;  // the base's name for it
  std::unique_ptr<UndoFile> file;
  bool created = false;  // made by this posting
  bool closed = false;   // closed before the posting stood
};

// The files of a base, the header file (which carries the lock) first.
enum : std::size_t { kJhr, kJdt, kJdx, kJlr, kJamFiles };
constexpr const char* kExtensions[kJamFiles] = {".jhr", ".jdt", ".jdx", ".jlr"};

// Unless Commit() was called, puts every file back as it was (removing a
// file that the posting made) and closes it; the header file last, so
// that its lock keeps other programs out until the others are back.
class JamRollback {
 public:
  JamRollback(platform::Env& env, std::array<JamFile, kJamFiles>& files) : env_(env), files_(files) {}
  JamRollback(const JamRollback&) = delete;
  JamRollback& operator=(const JamRollback&) = delete;
  ~JamRollback() {
    if (committed_) return;
    for (std::size_t k = kJamFiles; k-- > 0;) {
      JamFile& f = files_[k];
      if (f.file == nullptr) continue;
      if (f.created) {
        env_.Remove(f.path);
      } else {
        f.file->Restore();
      }
      f.file->Close();
    }
  }
  void Commit() { committed_ = true; }

 private:
  platform::Env& env_;
  std::array<JamFile, kJamFiles>& files_;
  bool committed_ = false;
};

class JamPosting {
 public:
  JamPosting(platform::Env& env, std::string_view base_path, JamMessage& message) : env_(env), message_(message) {
    for (std::size_t k = 0; k < kJamFiles; ++k) {
      files_[k].final_path = std::string(base_path) + kExtensions[k];
      files_[k].path = files_[k].final_path;
    }
  }

  platform::Status Run() {
    JamRollback rollback(env_, files_);
    platform::Status s = Open();
    if (s.ok()) s = files_[kJhr].created ? PlanNew() : PlanExisting();
    if (s.ok()) {
      if (!hold_) hold_.emplace(env_);
      s = Write();
    }
    for (std::size_t k = kJdt; s.ok() && k < kJamFiles; ++k) s = CloseOther(files_[k]);
    if (!s.ok()) ReopenClosed();
    if (s.ok() && files_[kJhr].created) s = PutInPlace();
    if (!s.ok()) return s;
    // The message stands once the other files are closed (and a new base
    // is in place); a failed close of the header file comes after the
    // lock is gone and is not undone.
    rollback.Commit();
    return JamAbout(files_[kJhr].path, "close", files_[kJhr].file->Close());
  }

 private:
  // Opens the header file under its lock, or makes a new base, then the
  // text and index files of an existing base.
  platform::Status Open() {
    JamFile& jhr = files_[kJhr];
    std::unique_ptr<platform::File> file;
    platform::Status s = env_.OpenExclusive(jhr.path, &file);
    if (s.code == platform::Code::kFileNotFound) {
      s = OpenNewBase();
      if (s.code != platform::Code::kExists) return s;
      // Another run made the base meanwhile.
      s = env_.OpenExclusive(jhr.path, &file);
    }
    if (!s.ok()) return JamAbout(jhr.path, "open", s);
    jhr.file = std::make_unique<UndoFile>(std::move(file));
    if (s = JamAbout(jhr.path, "size", jhr.file->Start()); !s.ok()) return s;
    for (std::size_t k : {kJdt, kJdx}) {
      JamFile& f = files_[k];
      s = env_.OpenExclusive(f.path, &file);
      if (s.code == platform::Code::kFileNotFound) {
        return JamAbout(f.path, "open", Damaged(k == kJdt ? "text file" : "index file", "missing"));
      }
      if (!s.ok()) return JamAbout(f.path, "open", s);
      f.file = std::make_unique<UndoFile>(std::move(file));
      if (s = JamAbout(f.path, "size", f.file->Start()); !s.ok()) return s;
    }
    return platform::Status::Ok();
  }

  // Takes the lock of the temporary header file and, when the base is
  // still missing, makes every temporary file ready, empty: kExists when
  // the base is there by now. Files that a dead run left under the
  // temporary names are taken over.
  platform::Status OpenNewBase() {
    JamFile& jhr = files_[kJhr];
    jhr.path = jhr.final_path + ".tmp";
    std::unique_ptr<platform::File> file;
    platform::Status s = env_.OpenOrCreateLocked(jhr.path, &file);
    if (!s.ok()) return JamAbout(jhr.path, "create", s);
    hold_.emplace(env_);
    jhr.created = true;
    jhr.file = std::make_unique<UndoFile>(std::move(file));
    platform::EntryInfo info;
    s = env_.Stat(jhr.final_path, &info);
    if (s.ok()) {
      env_.Remove(jhr.path);
      jhr.file->Close();
      jhr.file.reset();
      jhr.created = false;
      jhr.path = jhr.final_path;
      return platform::Status::Error(platform::Code::kExists, jhr.final_path + ": made by another run");
    }
    if (s.code != platform::Code::kFileNotFound) return JamAbout(jhr.final_path, "look up", s);
    if (s = JamAbout(jhr.path, "size", jhr.file->Start()); !s.ok()) return s;
    if (jhr.file->old_size() > 0) {
      if (s = JamAbout(jhr.path, "empty", jhr.file->Truncate(0)); !s.ok()) return s;
      if (s = JamAbout(jhr.path, "size", jhr.file->Start()); !s.ok()) return s;
    }
    for (std::size_t k = kJdt; k < kJamFiles; ++k) {
      JamFile& f = files_[k];
      f.path = f.final_path + ".tmp";
      s = env_.Remove(f.path);
      if (!s.ok() && s.code != platform::Code::kFileNotFound) return JamAbout(f.path, "remove", s);
      s = env_.CreateExclusive(f.path, &file);
      if (!s.ok()) return JamAbout(f.path, "create", s);
      f.created = true;
      f.file = std::make_unique<UndoFile>(std::move(file));
    }
    return platform::Status::Ok();
  }

  platform::Status PlanNew() {
    plan_ = JamPlan{};
    plan_.base.DateCreated = message_.header.DateWritten;
    plan_.header_offset = kJamBaseHeaderSize;
    plan_.msg_num = plan_.base.BaseMsgNum;
    return platform::Status::Ok();
  }

  platform::Status PlanExisting() {
    const std::uint64_t header_bytes = EncodeJamMessageHeader(message_.header).size();
    return JamAbout(files_[kJhr].path, "plan",
                    PlanJamPosting(*files_[kJhr].file, files_[kJhr].file->old_size(), *files_[kJdx].file,
                                   files_[kJdx].file->old_size(), files_[kJdt].file->old_size(), header_bytes,
                                   message_.text.size(), &plan_));
  }

  // Every write of a posting, in the order it is made, so that a process
  // that dies after any one of them leaves every earlier message readable
  // through the index and a base that the next posting takes:
  //  1. the text, at the text file's end, where nothing refers to it;
  //  2. the message header, at the header file's end, where no index
  //     record leads;
  //  3. the index record: from here on the message counts;
  //  4. ModCounter and ActiveMsgs in the base header (a process dying
  //     before this leaves the active count one short, which no reader
  //     relies on to find messages).
  // A new base gets its text, then the base header and the message header
  // in one write, then its index record; the renames put it in place.
  platform::Status Write() {
    message_.header.MsgNum = plan_.msg_num;
    message_.header.TxtOffset = static_cast<std::uint32_t>(plan_.text_offset);
    std::vector<std::uint8_t> header = EncodeJamMessageHeader(message_.header);
    JamBaseHeader base = plan_.base;
    ++base.ModCounter;
    ++base.ActiveMsgs;
    const auto& text = message_.text;
    const std::vector<std::uint8_t> text_bytes(text.begin(), text.end());
    const auto index = EncodeJamIndexRecord(message_.user_crc, static_cast<std::uint32_t>(plan_.header_offset));
    std::vector<std::uint8_t> counters(8);
    common::EncodeFixed32(counters.data(), base.ModCounter);
    common::EncodeFixed32(counters.data() + 4, base.ActiveMsgs);

    platform::Status s;
    if (!text_bytes.empty()) {
      if (s = Step(kJdt, "write the text", plan_.text_offset, text_bytes); !s.ok()) return s;
    }
    if (files_[kJhr].created) {
      std::vector<std::uint8_t> bytes = EncodeJamBaseHeader(base);
      bytes.insert(bytes.end(), header.begin(), header.end());
      if (s = Step(kJhr, "write the headers", 0, bytes); !s.ok()) return s;
      return Step(kJdx, "write the index record", plan_.index_offset, index);
    }
    if (s = Step(kJhr, "write the message header", plan_.header_offset, header); !s.ok()) return s;
    if (s = Step(kJdx, "write the index record", plan_.index_offset, index); !s.ok()) return s;
    return Step(kJhr, "write the base header's counters", kJamModCounterOffset, counters);
  }

  platform::Status Step(std::size_t k, std::string_view what, std::uint64_t offset,
                        std::span<const std::uint8_t> bytes) {
    return JamAbout(files_[k].path, what, WriteAt(*files_[k].file, offset, bytes));
  }

  // Closes a file other than the header file while the lock still keeps
  // other programs out.
  platform::Status CloseOther(JamFile& f) {
    if (f.file == nullptr) return platform::Status::Ok();  // the last-read file of an existing base
    f.closed = true;
    return JamAbout(f.path, "close", f.file->Close());
  }

  // After a failed close, opens the files of an existing base that were
  // closed again (under the same lock), so that the rollback can still
  // reach them.
  void ReopenClosed() {
    for (std::size_t k = kJdt; k < kJamFiles; ++k) {
      JamFile& f = files_[k];
      if (!f.closed || f.created) continue;
      std::unique_ptr<platform::File> file;
      if (env_.OpenExclusive(f.path, &file).ok()) f.file->Reopen(std::move(file));
    }
  }

  // Renames the temporary files of a new base to the base's names, the
  // header file last. Files under the other names without a header file
  // belong to no base (a dead run may have left them): they go first, a
  // symbolic link itself, not what it points to.
  platform::Status PutInPlace() {
    for (std::size_t k = kJdt; k < kJamFiles; ++k) {
      platform::EntryInfo info;
      const std::string& name = files_[k].final_path;
      platform::Status s = env_.Stat(name, &info);
      if (s.ok()) s = JamAbout(name, "remove the file left without its header file", env_.Remove(name));
      if (s.code != platform::Code::kFileNotFound && !s.ok()) return JamAbout(name, "look up", s);
    }
    for (std::size_t k : {kJdt, kJdx, kJlr, kJhr}) {
      JamFile& f = files_[k];
      const platform::Status s = env_.Rename(f.path, f.final_path);
      if (!s.ok()) return JamAbout(f.path, "rename to " + f.final_path, s);
      f.path = f.final_path;
    }
    return platform::Status::Ok();
  }

  platform::Env& env_;
  JamMessage& message_;
  std::optional<platform::TerminationHold> hold_;
  std::array<JamFile, kJamFiles> files_;
  JamPlan plan_;
};

}  // namespace

platform::Status PlanJamPosting(platform::File& jhr, std::uint64_t jhr_size, platform::File& jdx,
                                std::uint64_t jdx_size, std::uint64_t jdt_size, std::uint64_t header_bytes,
                                std::uint64_t text_bytes, JamPlan* plan) {
  if (jhr_size < kJamBaseHeaderSize) {
    return Damaged("header size", "the header file holds " + std::to_string(jhr_size) + " bytes");
  }
  std::vector<std::uint8_t> bytes(kJamBaseHeaderSize);
  if (platform::Status s = ReadAt(jhr, 0, bytes); !s.ok()) return s;
  if (!DecodeJamBaseHeader(bytes, &plan->base)) return Damaged("signature", "the header file does not start with JAM");
  if (jdx_size % kJamIndexRecordSize != 0) {
    return Damaged("index size", "the index file holds " + std::to_string(jdx_size) + " bytes");
  }
  const std::uint64_t records = jdx_size / kJamIndexRecordSize;
  if (std::uint64_t{plan->base.BaseMsgNum} + records > 0xFFFFFFFFu) {
    return Damaged("message numbers", std::to_string(records) + " records from number " +
                                          std::to_string(plan->base.BaseMsgNum));
  }
  if (plan->base.ActiveMsgs > records) {
    return Damaged("active count", std::to_string(plan->base.ActiveMsgs) + " active messages, " +
                                       std::to_string(records) + " index records");
  }
  if (records > 0) {
    std::array<std::uint8_t, kJamIndexRecordSize> record;
    if (platform::Status s = ReadAt(jdx, jdx_size - kJamIndexRecordSize, record); !s.ok()) return s;
    const std::uint32_t at = common::DecodeFixed32(record.data() + 4);
    if (at != kJamNone) {
      const std::uint32_t wanted = static_cast<std::uint32_t>(plan->base.BaseMsgNum + records - 1);
      if (at < kJamBaseHeaderSize || std::uint64_t{at} + kJamMessageHeaderSize > jhr_size) {
        return Damaged("last header", "index record " + std::to_string(records - 1) + " leads to " +
                                          std::to_string(at) + ", outside the header file");
      }
      std::array<std::uint8_t, kJamMessageHeaderSize> header;
      if (platform::Status s = ReadAt(jhr, at, header); !s.ok()) return s;
      const std::uint32_t num = common::DecodeFixed32(header.data() + 48);
      if (!std::equal(kJamSignature.begin(), kJamSignature.end(), header.begin()) || num != wanted) {
        return Damaged("last header", "no header of message " + std::to_string(wanted) + " at " + std::to_string(at));
      }
      const std::uint64_t text_end =
          std::uint64_t{common::DecodeFixed32(header.data() + 60)} + common::DecodeFixed32(header.data() + 64);
      if (text_end > jdt_size) {
        return Damaged("last header", "the text of message " + std::to_string(wanted) + " ends at " +
                                          std::to_string(text_end) + ", past the text file");
      }
    }
  }
  if (jhr_size + header_bytes > 0xFFFFFFFFu || jdt_size + text_bytes > 0xFFFFFFFFu) {
    return Damaged("file size", "the message would take a file past 4 GiB");
  }
  plan->msg_num = static_cast<std::uint32_t>(plan->base.BaseMsgNum + records);
  plan->header_offset = jhr_size;
  plan->index_offset = jdx_size;
  plan->text_offset = jdt_size;
  return platform::Status::Ok();
}

platform::Status PostToJamBase(platform::Env& env, std::string_view base_path, const fido::MsgHeader& header,
                               const MessageBody& body, MsgId& msg_id, const JamPostOptions& options) {
  // The message is built before any file is opened, so the MSGID serial
  // advances even when the posting fails.
  JamMessage message;
  BuildJamMessage(env, header, body, msg_id, options, &message);
  return JamPosting(env, base_path, message).Run();
}

}  // namespace msgbase
