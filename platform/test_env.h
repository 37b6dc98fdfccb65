// An Env for tests that wraps another Env (by default the host's under a
// base directory): a clock that stands where the test sets it, a console
// captured as text, and failure injection: the Nth call of chosen kinds
// fails with kError. Every other call goes to the wrapped Env (MapDrive,
// HostPathText, ...).
#ifndef TALLY_PLATFORM_TEST_ENV_H_
#define TALLY_PLATFORM_TEST_ENV_H_

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/forwarding_env.h"

namespace platform {

// Kinds of calls that can be counted and made to fail.
enum Op : unsigned {
  kOpOpen = 1u << 0,  // OpenRead, OpenExclusive, Create, CreateExclusive, OpenOrCreateLocked
  kOpRead = 1u << 1,  // Read and ReadAt
  kOpWrite = 1u << 2,
  kOpSeek = 1u << 3,
  kOpTruncate = 1u << 4,
  kOpList = 1u << 5,  // OpenListing and each Listing::Next (FindFirstFile: both)
  kOpRemove = 1u << 6,
  kOpClose = 1u << 7,
  kOpSize = 1u << 8,
  kOpRename = 1u << 9,  // Rename and RenameReplacing
  kOpStat = 1u << 10,
  kOpAll = 0x7FFu,
};

class TestEnv : public ForwardingEnv {
 public:
  // Wraps the host's Env with relative paths under `base_dir`, a short
  // lock wait, and its notices captured in console().
  explicit TestEnv(std::string base_dir);
  // Wraps `inner`, which outlives this; lines that `inner` writes of its
  // own accord go wherever it writes them.
  explicit TestEnv(Env& inner);
  explicit TestEnv(std::unique_ptr<Env> inner);

  // The clock reads `now` until set again.
  void SetNow(const LocalTime& now) { now_ = now; }
  // The time zone stands `minutes` east of UTC until set again; unset, the
  // wrapped Env answers.
  void SetUtcOffset(int minutes) { utc_offset_ = minutes; }
  // Console lines written so far, each followed by "\n".
  const std::string& console() const { return console_; }
  int clear_count() const { return clears_; }

  // Makes the `n`th call (1 = the next one) among the kinds in `ops` fail
  // once with kError. n = 0 switches injection off.
  void FailAt(unsigned ops, int n);
  // Number of calls of the kinds in `ops` made so far.
  int Calls(unsigned ops) const;
  // True once the injected failure has happened.
  bool injected() const { return injected_; }

  void ClearConsole() override { ++clears_; }
  void WriteLine(std::string_view line) override;
  LocalTime Now() override { return now_; }
  int UtcOffsetMinutes(const LocalTime& local) override {
    return utc_offset_ ? *utc_offset_ : inner().UtcOffsetMinutes(local);
  }

  Status OpenRead(std::string_view path, std::unique_ptr<File>* file) override;
  Status OpenExclusive(std::string_view path, std::unique_ptr<File>* file) override;
  Status Create(std::string_view path, std::unique_ptr<File>* file) override;
  Status CreateExclusive(std::string_view path, std::unique_ptr<File>* file) override;
  Status Remove(std::string_view path) override;
  Status OpenListing(std::string_view pattern, std::uint8_t mask,
                     std::unique_ptr<Listing>* listing) override;
  // Looks the file up through this Env's own OpenListing and Next, not the
  // wrapped Env's lookup, so that kOpList counts and fails a lookup's
  // listing calls like any other listing's.
  Status FindFile(std::string_view path, DirEntry* entry) override { return Env::FindFile(path, entry); }

  // Counts a call of kind `op`; true when it is the one to fail.
  bool Count(Op op);

  // Standard error is captured like the console; the terminal test and the
  // environment variables answer what the test set, not the host.
  const std::string& errors() const { return errors_; }
  void SetOutputTerminal(bool terminal) { terminal_ = terminal; }
  void SetEnvVar(std::string name, std::string value) { vars_[std::move(name)] = std::move(value); }
  void WriteError(std::string_view line) override;
  bool IsOutputTerminal() override { return terminal_; }
  std::string GetEnvVar(std::string_view name) override;

  // Crashes and held termination.
  Status Rename(std::string_view from, std::string_view to) override;
  Status RenameReplacing(std::string_view from, std::string_view to) override;
  Status OpenOrCreateLocked(std::string_view path, std::unique_ptr<File>* file) override;
  Status Stat(std::string_view path, EntryInfo* info) override;
  void HoldTermination() override;
  void ReleaseTermination() override;

  // Acts as a process that dies right after the `n`th change (1 = the next
  // one) among the kinds in `ops`: kOpWrite, kOpTruncate, kOpRemove,
  // kOpRename and kOpOpen (an open that may create a file). From then on
  // every change fails with kError and leaves the files alone, so that no
  // undo reaches them; reads still work. n = 0 switches it off.
  void CrashAfter(unsigned ops, int n);
  bool crashed() const { return crashed_; }
  // Holds of termination in force now (HoldTermination less
  // ReleaseTermination; the wrapped Env holds too).
  int hold_depth() const { return hold_depth_; }
  // Changes (writes, truncates, removes, renames) made so far while no
  // hold was in force, and while one was.
  int unheld_changes() const { return unheld_changes_; }
  // Opens that may create a file, made while no hold was in force.
  int unheld_opens() const { return unheld_opens_; }
  int held_changes() const { return held_changes_; }
  // Called for each change of kind `op` before it is made; false when the
  // simulated process is dead and the change must not happen.
  bool Change(Op op);

 private:
  Status WrapFile(Status s, std::unique_ptr<File>* file);

  std::unique_ptr<Env> owned_;
  LocalTime now_;
  std::optional<int> utc_offset_;
  std::string console_;
  int clears_ = 0;
  int counts_[11] = {};
  unsigned fail_ops_ = 0;
  int fail_countdown_ = 0;
  bool injected_ = false;
  std::string errors_;
  bool terminal_ = false;
  std::map<std::string, std::string, std::less<>> vars_;

  unsigned crash_ops_ = 0;
  int crash_countdown_ = 0;
  bool crashed_ = false;
  int hold_depth_ = 0;
  int unheld_changes_ = 0;
  int unheld_opens_ = 0;
  int held_changes_ = 0;
};

// The status of a change that a crashed TestEnv refuses.
Status CrashedFailure();

// The injected failure's status.
Status InjectedFailure();

}  // namespace platform

#endif  // TALLY_PLATFORM_TEST_ENV_H_
