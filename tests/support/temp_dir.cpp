#include "tests/support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

ScopedTempDir::ScopedTempDir() {
  // A random name, taken only when this call creates the directory (as
  // mkdtemp does, but on every host).
  static std::mt19937_64 random(std::random_device{}() ^
                                static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  const fs::path tmp = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = "tally-test-";
    for (int i = 0; i < 8; ++i) name.push_back(kChars[random() % (sizeof kChars - 1)]);
    std::error_code ec;
    if (fs::create_directory(tmp / name, ec)) {
      path_ = (tmp / name).string();
      return;
    }
    if (ec) throw std::runtime_error("cannot make a directory in " + tmp.string() + ": " + ec.message());
  }
  throw std::runtime_error("cannot make a fresh directory in " + tmp.string());
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ScopedTempDir::Path(std::string_view relative) const { return path_ + "/" + std::string(relative); }

void WriteHostFile(const std::string& path, std::string_view contents) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool HostFileExists(const std::string& path) { return fs::exists(path); }

void MakeHostDir(const std::string& path) { fs::create_directories(path); }

void SetHostMtime(const std::string& path, int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  const auto when = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(t));
  std::error_code ec;
  fs::last_write_time(path, when, ec);
  if (ec) throw std::runtime_error("cannot set the time of " + path + ": " + ec.message());
}

std::string DescribeHostDir(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) {
    const std::string p = dir + "/" + n;
    out += n + (fs::is_directory(p) ? "/\n" : "=" + ReadHostFile(p) + "\n");
  }
  return out;
}

namespace {

// Each entry under `dir` on a line (its relative path, with its last write
// time when `with_times`, and a file's bytes), sorted.
std::string HostListing(const std::string& dir, bool with_times) {
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string line = fs::relative(entry.path(), dir).string();
    if (with_times) line += " " + std::to_string(entry.last_write_time().time_since_epoch().count());
    if (entry.is_regular_file()) line += " " + ReadHostFile(entry.path().string());
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string tree;
  for (const std::string& line : lines) tree += line + "\n";
  return tree;
}

}  // namespace

std::string HostTree(const std::string& dir) { return HostListing(dir, true); }

std::string HostContents(const std::string& dir) { return HostListing(dir, false); }

}  // namespace testing_support
