// Whole runs of the built program on a copy of the example node that a real
// host has spoiled: directories that the running user may not enter or
// write, links that loop, FIFOs where text files belong, and names that
// the host stores in lower case.
//
// Permissions mean nothing to root, and the suite may run as root: the
// program then runs as the unprivileged account "nobody" (privileges are
// dropped in the child before the program starts). Run by anyone else, the
// suite is unprivileged already and the program runs as that user.
#ifndef _WIN32  // fork, signals and POSIX permissions: POSIX hosts only
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/test_env.h"
#include "tests/support/example_node.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DescribeHostDir;
using testing_support::ReadHostFile;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

// How the program ended and what it wrote on the console.
struct Outcome {
  bool exited = false;  // false: killed, for example by the alarm of a hung run
  int code = -1;
  std::string console;
  std::string errors;  // standard error
};

// The account that the program runs as: "nobody" when the suite runs as
// root, else the suite's own user. `skip_reason` says why there is none.
struct RunAs {
  bool drop = false;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string skip_reason;
};

RunAs UnprivilegedAccount() {
  RunAs as;
  if (::geteuid() != 0) return as;
  const passwd* pw = ::getpwnam("nobody");
  if (pw == nullptr || pw->pw_uid == 0) {
    as.skip_reason = "the suite runs as root and the host has no unprivileged account \"nobody\"";
    return as;
  }
  as.drop = true;
  as.uid = pw->pw_uid;
  as.gid = pw->pw_gid;
  return as;
}

// Runs the built program in `dir`, as `as` says, its console in a file of
// the parent's. A run that takes more than 20 seconds is killed: it hangs.
Outcome RunProgram(const std::string& dir, const RunAs& as) {
  const std::string console_path = dir + ".console";
  const std::string errors_path = dir + ".errors";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(console_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(125);
    if (as.drop && (::setgroups(0, nullptr) != 0 || ::setgid(as.gid) != 0 || ::setuid(as.uid) != 0)) ::_exit(126);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::alarm(20);
    ::execl(TALLY_BINARY, TALLY_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Outcome outcome;
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return outcome;
  outcome.exited = WIFEXITED(status);
  outcome.code = outcome.exited ? WEXITSTATUS(status) : -1;
  outcome.console = ReadHostFile(console_path);
  outcome.errors = ReadHostFile(errors_path);
  fs::remove(console_path);
  fs::remove(errors_path);
  return outcome;
}

// A copy of the example node in `dir`, owned by the account that runs the
// program so that it may write its reports there.
void CopyExampleNode(const ScopedTempDir& dir, const RunAs& as) {
  testing_support::CopyExampleNode(dir.path());
  fs::remove(dir.Path("run"));
  if (!as.drop) return;
  ASSERT_EQ(0, ::chown(dir.path().c_str(), as.uid, as.gid));
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    ASSERT_EQ(0, ::lchown(entry.path().c_str(), as.uid, as.gid)) << entry.path();
  }
}

// Gives back every permission that a case took, so that the directory can
// be removed by an unprivileged suite too.
void RestorePermissions(const std::string& dir) {
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    std::error_code ec;
    if (!it->is_symlink(ec) && it->is_directory(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add);
    }
  }
}

void Chmod(const std::string& path, fs::perms perms) { fs::permissions(path, perms, fs::perm_options::replace); }

// Lookups and listings that fail for a reason other than "not there" end
// the run with the message of that kind of failure; outputs that cannot be
// written leave the message bases as they were.
TEST(UnprivilegedRunTest, FailuresOfTheHostEndTheRun) {
  const RunAs as = UnprivilegedAccount();
  if (!as.skip_reason.empty()) GTEST_SKIP() << as.skip_reason;
  constexpr auto kNone = fs::perms::none;
  constexpr auto kReadOnlyDir = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  const struct {
    const char* name;
    std::function<void(const ScopedTempDir&)> spoil;
    const char* console_end;
    const char* unchanged;  // a directory that the run must leave as it was
  } cases[] = {
      {"attached files in a directory that may not be entered",
       [](const ScopedTempDir& d) { Chmod(d.Path("drive_c/fido/out"), kNone); },
       "Error checking C:\\FIDO\\OUT\\", nullptr},
      {"attached files behind a link that loops",
       [](const ScopedTempDir& d) {
         fs::rename(d.Path("drive_c/fido/out"), d.Path("drive_c/fido/out.real"));
         fs::create_symlink("out", d.Path("drive_c/fido/out"));
       },
       "Error checking C:\\FIDO\\OUT\\", nullptr},
      {"a file named in a TOBESENT.$$$ list behind a link that loops",
       [](const ScopedTempDir& d) {
         WriteHostFile(d.Path("drive_c/fido/boxes/024SS00U.00/TOBESENT.$$$"), "^C:\\FIDO\\LOOP\\NEWS.ZIP\r\n");
         fs::create_symlink("loop", d.Path("drive_c/fido/loop"));
       },
       "Error checking C:\\FIDO\\LOOP\\NEWS.ZIP.", nullptr},
      {"a file box that may not be read",
       [](const ScopedTempDir& d) { Chmod(d.Path("drive_c/fido/boxes/024SS002.00"), kNone); },
       "\n\nError scaning FileBoxes.\a\n", nullptr},
      {"a substitution list box under a directory that may not be entered",
       [](const ScopedTempDir& d) {
         WriteHostFile(d.Path("drive_c/t-mail/subst.lst"), "2:5020/40 7-095-765-4321 XA\r\n BOX C:\\FIDO\\LOCKED\\BOX\r\n");
         fs::create_directories(d.Path("drive_c/fido/locked/box"));
         Chmod(d.Path("drive_c/fido/locked"), kNone);
       },
       "\n\nError scaning FileBoxes.\a\n", nullptr},
      {"a NetMail directory that may not be read",
       [](const ScopedTempDir& d) { Chmod(d.Path("drive_c/fido/netmail"), kNone); },
       "\n\nError scanning NetMail directory.\a\n", nullptr},
      {"a *.msg base directory that may not be written",
       [](const ScopedTempDir& d) { Chmod(d.Path("drive_c/fido/msgbase/summary"), kReadOnlyDir); },
       "\n\nUnable to report to MSG base.\a\n", "drive_c/fido/msgbase/summary"},
      {"a Squish base directory that may not be written",
       [](const ScopedTempDir& d) {
         std::string ctl = ReadHostFile(d.Path("tally.ctl"));
         for (const char* key : {"MSGReportSummary", "MSGReportTen"}) ctl.replace(ctl.find(key), 3, ";;;");
         WriteHostFile(d.Path("tally.ctl"), ctl);
         Chmod(d.Path("drive_c/fido/squish"), kReadOnlyDir);
       },
       "\n\nUnable to report to SQUISH base.\a\n", "drive_c/fido/squish"},
  };
  for (const auto& c : cases) {
    ScopedTempDir dir;
    CopyExampleNode(dir, as);
    c.spoil(dir);
    const std::string before = c.unchanged ? DescribeHostDir(dir.Path(c.unchanged)) : "";
    const Outcome run = RunProgram(dir.path(), as);
    RestorePermissions(dir.path());
    EXPECT_TRUE(run.exited) << c.name;
    EXPECT_EQ(1, run.code) << c.name << "\n" << run.console;
    EXPECT_NE(std::string::npos, run.console.find(c.console_end)) << c.name << "\n" << run.console;
    EXPECT_TRUE(run.console.ends_with(".\a\n")) << c.name << "\n" << run.console;
    EXPECT_TRUE(run.errors.starts_with("tally: ")) << c.name << "\n" << run.errors;
    if (c.unchanged) {
      EXPECT_EQ(before, DescribeHostDir(dir.Path(c.unchanged))) << c.name;
    }
  }
}

// A FIFO where a text file belongs is no file to read: the run does not
// wait on it. The control files end the run as unreadable ones do; a
// substitution list that cannot be read is passed over.
TEST(HostFilesTest, FifoInPlaceOfATextFileDoesNotBlock) {
  const struct {
    const char* path;
    int code;
    const char* console_end;
  } cases[] = {
      {"tally.ctl", 1, "\n\nConfiguration file not found!\a\n"},
      {"drive_c/t-mail/t-mail.ctl", 1, "\n\nError reading mailer CTL.\a\n"},
      {"drive_c/t-mail/subst.lst", 0, "\nDone.\n"},
  };
  for (const auto& c : cases) {
    ScopedTempDir dir;
    CopyExampleNode(dir, RunAs{});
    fs::remove(dir.Path(c.path));
    ASSERT_EQ(0, ::mkfifo(dir.Path(c.path).c_str(), 0644)) << c.path;
    const Outcome run = RunProgram(dir.path(), RunAs{});
    EXPECT_TRUE(run.exited) << c.path;
    EXPECT_EQ(c.code, run.code) << c.path << "\n" << run.console;
    EXPECT_TRUE(run.console.ends_with(c.console_end)) << c.path << "\n" << run.console;
  }
}

// Renames every entry under `dir` to its name in lower case, deepest first.
void LowerCaseNames(const std::string& dir) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) { return a.string() > b.string(); });
  for (const fs::path& path : paths) {
    std::string name = path.filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if (name != path.filename().string()) fs::rename(path, path.parent_path() / name);
  }
}

// A DOS mailer under an emulator, or a Unix tool that unpacks into a box,
// leaves every name in lower case; the mailer still sees them in upper
// case, and so does the program: the reports are the same, byte for byte.
TEST(HostFilesTest, LowerCaseNamesOnDiskGiveTheSameReports) {
  ScopedTempDir upper;
  ScopedTempDir lower;
  for (const ScopedTempDir* node : {&upper, &lower}) testing_support::CopyExampleNode(node->path());
  LowerCaseNames(lower.Path("drive_c"));
  ASSERT_TRUE(fs::exists(lower.Path("drive_c/fido/boxes/024ss00u.00/tobesent.$$$")));
  std::string reports[2][2];
  int i = 0;
  for (const ScopedTempDir* node : {&upper, &lower}) {
    platform::TestEnv env(node->path());
    ASSERT_EQ(0, driver::RunTally(env)) << env.console();
    reports[i][0] = ReadHostFile(node->Path("summary.txt"));
    reports[i][1] = ReadHostFile(node->Path("topten.txt"));
    ++i;
  }
  EXPECT_FALSE(reports[0][0].empty());
  EXPECT_EQ(reports[0][0], reports[1][0]);
  EXPECT_EQ(reports[0][1], reports[1][1]);
}

}  // namespace

#endif  // _WIN32
