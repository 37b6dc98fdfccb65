// An Env whose console is held back: for a run that prints nothing when it
// succeeds, and on an error everything it would have printed.
#ifndef TALLY_DRIVER_QUIET_ENV_H_
#define TALLY_DRIVER_QUIET_ENV_H_

#include <string>
#include <vector>

#include "platform/env.h"

namespace driver {

class QuietEnv : public platform::Env {
 public:
  // Wraps `inner`, which outlives this.
  explicit QuietEnv(platform::Env& inner) : inner_(inner) {}

  // Writes the console held back so far to the wrapped Env, clearing it
  // first when the run asked for that, and stops holding back.
  void Release();

  // The wrapped Env, whose console is not held.
  platform::Env& inner() { return inner_; }

  // The console is held; every other call goes to the wrapped Env.
  void ClearConsole() override;
  void WriteLine(std::string_view line) override;
  platform::LocalTime Now() override { return inner_.Now(); }
  int UtcOffsetMinutes(const platform::LocalTime& local) override { return inner_.UtcOffsetMinutes(local); }
  void MapDrive(char letter, std::string host_dir) override { inner_.MapDrive(letter, std::move(host_dir)); }
  platform::Status OpenRead(std::string_view path, std::unique_ptr<platform::File>* file) override {
    return inner_.OpenRead(path, file);
  }
  platform::Status OpenExclusive(std::string_view path, std::unique_ptr<platform::File>* file) override {
    return inner_.OpenExclusive(path, file);
  }
  platform::Status Create(std::string_view path, std::unique_ptr<platform::File>* file) override {
    return inner_.Create(path, file);
  }
  platform::Status CreateExclusive(std::string_view path, std::unique_ptr<platform::File>* file) override {
    return inner_.CreateExclusive(path, file);
  }
  platform::Status Remove(std::string_view path) override { return inner_.Remove(path); }
  platform::Status OpenListing(std::string_view pattern, std::uint8_t mask,
                               std::unique_ptr<platform::Listing>* listing) override {
    return inner_.OpenListing(pattern, mask, listing);
  }
  platform::Status FindFile(std::string_view path, platform::DirEntry* entry) override {
    return inner_.FindFile(path, entry);
  }
  void WriteError(std::string_view line) override { inner_.WriteError(line); }
  bool IsOutputTerminal() override { return inner_.IsOutputTerminal(); }
  std::string GetEnvVar(std::string_view name) override { return inner_.GetEnvVar(name); }
  std::string HostPathText(std::string_view path) override { return inner_.HostPathText(path); }
  platform::Status Rename(std::string_view from, std::string_view to) override { return inner_.Rename(from, to); }
  platform::Status OpenOrCreateLocked(std::string_view path, std::unique_ptr<platform::File>* file) override {
    return inner_.OpenOrCreateLocked(path, file);
  }
  platform::Status Stat(std::string_view path, platform::EntryInfo* info) override { return inner_.Stat(path, info); }
  void HoldTermination() override { inner_.HoldTermination(); }
  void ReleaseTermination() override { inner_.ReleaseTermination(); }

 private:
  platform::Env& inner_;
  bool holding_ = true;
  bool cleared_ = false;
  std::vector<std::string> lines_;
};

}  // namespace driver

#endif  // TALLY_DRIVER_QUIET_ENV_H_
