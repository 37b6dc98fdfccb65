// An Env that hands every call to another Env. Wrappers that change a few
// calls (a held console, a fixed clock, injected failures) derive from it
// and override only those, so that a new Env call needs one line here and
// nothing in the wrappers that leave it alone.
#ifndef TALLY_PLATFORM_FORWARDING_ENV_H_
#define TALLY_PLATFORM_FORWARDING_ENV_H_

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/env.h"

namespace platform {

class ForwardingEnv : public Env {
 public:
  // Wraps `inner`, which outlives this.
  explicit ForwardingEnv(Env& inner) : inner_(inner) {}

  // The wrapped Env.
  Env& inner() { return inner_; }

  void ClearConsole() override { inner_.ClearConsole(); }
  void WriteLine(std::string_view line) override { inner_.WriteLine(line); }
  LocalTime Now() override { return inner_.Now(); }
  int UtcOffsetMinutes(const LocalTime& local) override { return inner_.UtcOffsetMinutes(local); }
  void MapDrive(char letter, std::string host_dir) override { inner_.MapDrive(letter, std::move(host_dir)); }
  bool DriveReachable(char letter) override { return inner_.DriveReachable(letter); }
  Status OpenRead(std::string_view path, std::unique_ptr<File>* file) override {
    return inner_.OpenRead(path, file);
  }
  Status OpenExclusive(std::string_view path, std::unique_ptr<File>* file) override {
    return inner_.OpenExclusive(path, file);
  }
  Status Create(std::string_view path, std::unique_ptr<File>* file) override { return inner_.Create(path, file); }
  Status CreateExclusive(std::string_view path, std::unique_ptr<File>* file) override {
    return inner_.CreateExclusive(path, file);
  }
  Status Remove(std::string_view path) override { return inner_.Remove(path); }
  Status OpenListing(std::string_view pattern, std::uint8_t mask, std::unique_ptr<Listing>* listing) override {
    return inner_.OpenListing(pattern, mask, listing);
  }
  // Goes to the wrapped Env's own lookup, which may answer without a
  // listing. A wrapper that must see every listing call overrides this
  // with Env::FindFile, which lists through the wrapper's OpenListing.
  Status FindFile(std::string_view path, DirEntry* entry) override { return inner_.FindFile(path, entry); }
  void WriteError(std::string_view line) override { inner_.WriteError(line); }
  bool IsOutputTerminal() override { return inner_.IsOutputTerminal(); }
  std::string GetEnvVar(std::string_view name) override { return inner_.GetEnvVar(name); }
  std::string HostPathText(std::string_view path) override { return inner_.HostPathText(path); }
  Status HostPath(std::string_view path, std::string* host) override { return inner_.HostPath(path, host); }
  Status Rename(std::string_view from, std::string_view to) override { return inner_.Rename(from, to); }
  Status RenameReplacing(std::string_view from, std::string_view to) override {
    return inner_.RenameReplacing(from, to);
  }
  Status OpenOrCreateLocked(std::string_view path, std::unique_ptr<File>* file) override {
    return inner_.OpenOrCreateLocked(path, file);
  }
  Status Stat(std::string_view path, EntryInfo* info) override { return inner_.Stat(path, info); }
  Status DirectoryId(std::string_view path, std::string* id) override { return inner_.DirectoryId(path, id); }
  void HoldTermination() override { inner_.HoldTermination(); }
  void ReleaseTermination() override { inner_.ReleaseTermination(); }

 private:
  Env& inner_;
};

}  // namespace platform

#endif  // TALLY_PLATFORM_FORWARDING_ENV_H_
