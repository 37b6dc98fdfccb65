// A scratch directory for fuzz targets that need their input in files:
// made once per process under the system's temporary directory, and
// removed with all it holds when the process ends through exit() (as
// libFuzzer ends a run, a time limit or a run count reached). A crash
// ends the process at once and leaves it behind.
#ifndef TALLY_FUZZ_FUZZ_DIR_H_
#define TALLY_FUZZ_FUZZ_DIR_H_

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace fuzz {

class Scratch {
 public:
  Scratch() : path_((std::filesystem::temp_directory_path() / "tally-fuzz-XXXXXX").string()) {
    if (::mkdtemp(path_.data()) == nullptr) std::abort();
  }
  ~Scratch() {
    std::error_code ignored;  // nothing is left to report a failure to
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The process's scratch directory; the first call makes it. A static
// made after this first call (a host Env over the directory) is destroyed
// before the directory goes.
inline const std::string& ScratchDir() {
  static const Scratch scratch;
  return scratch.path();
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fuzz

#endif  // TALLY_FUZZ_FUZZ_DIR_H_
