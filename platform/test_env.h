// An Env for tests: the real POSIX file system under a base directory, a
// clock that stands where the test sets it, a console captured as text,
// and failure injection: the Nth call of chosen kinds fails with kError.
#ifndef TALLY_PLATFORM_TEST_ENV_H_
#define TALLY_PLATFORM_TEST_ENV_H_

#include <string>

#include "platform/env_posix.h"

namespace platform {

// Kinds of calls that can be counted and made to fail.
enum Op : unsigned {
  kOpOpen = 1u << 0,  // OpenRead, OpenExclusive, Create, CreateExclusive
  kOpRead = 1u << 1,
  kOpWrite = 1u << 2,
  kOpSeek = 1u << 3,
  kOpTruncate = 1u << 4,
  kOpList = 1u << 5,  // OpenListing and each Listing::Next
  kOpRemove = 1u << 6,
  kOpClose = 1u << 7,
  kOpSize = 1u << 8,
  kOpAll = 0x1FFu,
};

class TestEnv : public PosixEnv {
 public:
  explicit TestEnv(std::string base_dir);

  // The clock reads `now` until set again.
  void SetNow(const LocalTime& now) { now_ = now; }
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

  Status OpenRead(std::string_view path, std::unique_ptr<File>* file) override;
  Status OpenExclusive(std::string_view path, std::unique_ptr<File>* file) override;
  Status Create(std::string_view path, std::unique_ptr<File>* file) override;
  Status CreateExclusive(std::string_view path, std::unique_ptr<File>* file) override;
  Status Remove(std::string_view path) override;
  Status OpenListing(std::string_view pattern, std::uint8_t mask,
                     std::unique_ptr<Listing>* listing) override;

  // Counts a call of kind `op`; true when it is the one to fail.
  bool Count(Op op);

 private:
  Status WrapFile(Status s, std::unique_ptr<File>* file);

  LocalTime now_;
  std::string console_;
  int clears_ = 0;
  int counts_[9] = {};
  unsigned fail_ops_ = 0;
  int fail_countdown_ = 0;
  bool injected_ = false;
};

// The injected failure's status.
Status InjectedFailure();

}  // namespace platform

#endif  // TALLY_PLATFORM_TEST_ENV_H_
