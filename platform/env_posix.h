// The Env of a POSIX host (Linux): paths through HostPaths, the console on
// standard output, the clock from localtime.
#ifndef TALLY_PLATFORM_ENV_POSIX_H_
#define TALLY_PLATFORM_ENV_POSIX_H_

#include <unordered_map>

#include "platform/env.h"
#include "platform/host_path.h"

namespace platform {

class PosixEnv : public Env {
 public:
  // Relative paths start at `base_dir` (empty: the current directory).
  explicit PosixEnv(std::string base_dir = "");
  ~PosixEnv() override;
  PosixEnv(const PosixEnv&) = delete;
  PosixEnv& operator=(const PosixEnv&) = delete;

  void ClearConsole() override;
  void WriteLine(std::string_view line) override;
  LocalTime Now() override;
  void MapDrive(char letter, std::string host_dir) override;

  Status OpenRead(std::string_view path, std::unique_ptr<File>* file) override;
  Status OpenExclusive(std::string_view path, std::unique_ptr<File>* file) override;
  Status Create(std::string_view path, std::unique_ptr<File>* file) override;
  Status CreateExclusive(std::string_view path, std::unique_ptr<File>* file) override;
  Status Remove(std::string_view path) override;
  Status OpenListing(std::string_view pattern, std::uint8_t mask,
                     std::unique_ptr<Listing>* listing) override;

  // How long OpenExclusive waits for another program's lock.
  void set_lock_wait_ms(int ms) { lock_wait_ms_ = ms; }

 private:
  Status CreateFile(std::string_view path, bool exclusive, std::unique_ptr<File>* file);
  // A descriptor of host directory `dir` for the *at calls, so that the
  // kernel does not walk the whole path for every file in it; -1 when
  // none is at hand.
  int DirFd(const std::string& dir);
  // Applies `act(dir_fd, name)` (an open or a stat relative to `dir_fd`,
  // true when the name is there) to `name` in host directory `dir`, found
  // the way every lookup finds it: as written, else without regard to case
  // (HostPaths::FindEntry). *found is the host name acted on.
  template <typename Act>
  bool ActOnEntry(const std::string& dir, const std::string& name, Act act, std::string* found);

  HostPaths paths_;
  std::unordered_map<std::string, int> dir_fds_;
  int lock_wait_ms_ = 5000;
};

// Converts a host time to the local broken-down form.
LocalTime LocalTimeOf(long long seconds_since_epoch, int hundredths);

}  // namespace platform

#endif  // TALLY_PLATFORM_ENV_POSIX_H_
