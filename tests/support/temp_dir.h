// Test fixtures on the host file system: a temporary directory per test
// and helpers that write, read and date files in it.
#ifndef TALLY_TESTS_SUPPORT_TEMP_DIR_H_
#define TALLY_TESTS_SUPPORT_TEMP_DIR_H_

#include <ctime>
#include <string>
#include <string_view>

namespace testing_support {

// Makes a fresh directory and removes it with all its contents.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative.
  std::string Path(std::string_view relative) const;

 private:
  std::string path_;
};

// Writes `contents` to the host file `path`, making its directories.
void WriteHostFile(const std::string& path, std::string_view contents);
// The contents of host file `path`; empty when it cannot be read.
std::string ReadHostFile(const std::string& path);
bool HostFileExists(const std::string& path);
void MakeHostDir(const std::string& path);
// Sets the last-write time of `path` to local time y-m-d h:mi:s.
void SetHostMtime(const std::string& path, int year, int month, int day, int hour = 12, int minute = 0,
                  int second = 0);
// The names in a host directory, sorted, with their contents.
std::string DescribeHostDir(const std::string& dir);
// Every file and directory under `dir`, recursively and sorted, with its
// time of last write and a file's contents: for telling whether a run
// changed anything.
std::string HostTree(const std::string& dir);
// Every file and directory under `dir`, recursively and sorted, with a
// file's contents but no times: for telling whether anything was written,
// when making and removing a file may touch a directory's time.
std::string HostContents(const std::string& dir);

}  // namespace testing_support

#endif  // TALLY_TESTS_SUPPORT_TEMP_DIR_H_
