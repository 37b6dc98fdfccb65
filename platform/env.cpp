#include "platform/env.h"

#include <array>

#include "platform/utc_offset.h"

namespace platform {

Status File::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buf, std::size_t* done) {
  *done = 0;
  if (Status s = Seek(offset); !s.ok()) return s;
  return Read(buf, done);
}

Status ReadAll(File& file, std::string* contents) {
  contents->clear();
  std::array<std::uint8_t, 16384> buf;
  for (;;) {
    std::size_t done = 0;
    Status s = file.Read(buf, &done);
    if (!s.ok()) return s;
    if (done == 0) return Status::Ok();
    contents->append(reinterpret_cast<const char*>(buf.data()), done);
  }
}

Status ReadWholeFile(Env& env, std::string_view path, std::string* contents) {
  contents->clear();
  std::unique_ptr<File> file;
  Status s = env.OpenRead(path, &file);
  if (!s.ok()) return s;
  s = ReadAll(*file, contents);
  if (!s.ok()) return s;
  return file->Close();
}

Status ForEachEntry(Env& env, std::string_view pattern, std::uint8_t mask,
                    const std::function<bool(const DirEntry&)>& fn) {
  std::unique_ptr<Listing> listing;
  Status s = env.OpenListing(pattern, mask, &listing);
  if (!s.ok()) return s;
  DirEntry entry;
  while ((s = listing->Next(&entry)).ok()) {
    if (!fn(entry)) return Status::Ok();
  }
  return s.code == Code::kEnd ? Status::Ok() : s;
}

namespace {

Status ListFirst(Env& env, std::string_view path, DirEntry* entry) {
  return ForEachEntry(env, path, kAllFiles, [entry](const DirEntry& found) {
    *entry = found;
    return false;
  });
}

}  // namespace

int Env::UtcOffsetMinutes(const LocalTime& local) { return HostUtcOffsetMinutes(local); }

Status Env::FindFile(std::string_view path, DirEntry* entry) { return ListFirst(*this, path, entry); }

Status FindFirstFile(Env& env, std::string_view path, DirEntry* entry) {
  // Every Env's FindFile answers a pattern as its listing would, so the
  // path goes there as it stands: this runs for every attached file, and
  // the host looks at the last component anyway.
  return env.FindFile(path, entry);
}

std::unique_ptr<Env> NewHostEnv(std::string base_dir) {
  HostEnvOptions options;
  options.base_dir = std::move(base_dir);
  return NewHostEnv(std::move(options));
}

}  // namespace platform
