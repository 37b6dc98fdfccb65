// The history across processes: runs that record at the same moment, a
// file that the run may not write, and a writer killed at every write,
// truncation, sync and delete that SQLite makes, or failed at every write
// as by a full disk, counted by a VFS shim.
#ifndef _WIN32  // fork, signals and POSIX permissions: POSIX hosts only

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "history/history.h"
#include "history/store_test_base.h"
#include "tests/support/temp_dir.h"

namespace history {
namespace {

using testing_support::ReadHostFile;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

// A VFS over the default one that kills the process just before the
// g_fault_at-th call that changes a file (write, truncate, sync, delete),
// or fails the g_fault_at-th write as a full disk would.
enum class Fault { kKill, kDiskFull };
Fault g_fault = Fault::kKill;
int g_fault_at = 0;
int g_changes = 0;
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_shim;

// True when the call is to fail. A full disk counts writes only.
bool BeforeChange(bool is_write = false) {
  if (g_fault == Fault::kDiskFull && !is_write) return false;
  if (++g_changes != g_fault_at) return false;
  if (g_fault == Fault::kKill) ::raise(SIGKILL);
  return is_write;
}

struct ShimFile {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

int ShimClose(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int ShimRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 offset) {
  return Real(f)->pMethods->xRead(Real(f), buf, n, offset);
}
int ShimWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 offset) {
  if (BeforeChange(true)) return SQLITE_FULL;
  return Real(f)->pMethods->xWrite(Real(f), buf, n, offset);
}
int ShimTruncate(sqlite3_file* f, sqlite3_int64 size) {
  BeforeChange();
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int ShimSync(sqlite3_file* f, int flags) {
  BeforeChange();
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int ShimFileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int ShimLock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int ShimUnlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int ShimCheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int ShimFileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int ShimSectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int ShimDeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }

const sqlite3_io_methods kShimIo = {1,        ShimClose,    ShimRead,       ShimWrite,      ShimTruncate,
                                    ShimSync, ShimFileSize, ShimLock,       ShimUnlock,     ShimCheckReservedLock,
                                    ShimFileControl, ShimSectorSize, ShimDeviceCharacteristics,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

int ShimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  auto* shim = reinterpret_cast<ShimFile*>(f);
  shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
  shim->real->pMethods = nullptr;
  const int rc = g_real->xOpen(g_real, name, shim->real, flags, out_flags);
  shim->base.pMethods = shim->real->pMethods ? &kShimIo : nullptr;
  return rc;
}

int ShimDelete(sqlite3_vfs*, const char* name, int sync_dir) {
  BeforeChange();
  return g_real->xDelete(g_real, name, sync_dir);
}

// Makes the shim the default VFS of this process (a forked child).
void InstallShim(Fault fault, int fault_at) {
  g_real = sqlite3_vfs_find(nullptr);
  g_shim = *g_real;
  g_shim.szOsFile = static_cast<int>(sizeof(ShimFile)) + g_real->szOsFile;
  g_shim.zName = "tally-test-shim";
  g_shim.pNext = nullptr;
  g_shim.xOpen = ShimOpen;
  g_shim.xDelete = ShimDelete;
  sqlite3_vfs_register(&g_shim, 1);
  g_fault = fault;
  g_fault_at = fault_at;
}

constexpr std::int64_t kHour = 3600;

RunRecord RunAt(int hour) {
  return MakeRun(kDay0 + hour * kHour, {{"2:5020/1", 100 + hour}, {"2:5020/2", 7 * hour}, {"2:5020/3", 0}});
}

// A writer killed before each change it would make in turn, or meeting a
// full disk at each write, until one ends of itself: after every fault the
// file checks "ok" and holds either what it held before or the whole run,
// and the next run records.
TEST(StoreProcessTest, AWriterStoppedAtEveryChange) {
  const struct {
    const char* what;
    Fault fault;
    int runs_before;  // 0: no file yet
  } cases[] = {
      {"killed, new file", Fault::kKill, 0},
      {"killed, history of three runs, the oldest expiring", Fault::kKill, 3},
      {"disk full, new file", Fault::kDiskFull, 0},
      {"disk full, history of three runs, the oldest expiring", Fault::kDiskFull, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    const std::string base = dir.Path("base.db");
    // Runs 10 hours apart, one day kept: the new run at hour 30 drops hour 0.
    Options options{base, 1};
    std::vector<LinkTrend> trends;
    for (int i = 0; i < c.runs_before; ++i) ASSERT_TRUE(Record(options, RunAt(10 * i), &trends).ok());
    const RunRecord run = RunAt(10 * c.runs_before);
    const std::string before_bytes = c.runs_before ? ReadHostFile(base) : "";
    const std::string before = c.runs_before ? Dump(base) : "";
    if (c.runs_before) WriteHostFile(dir.Path("ref.db"), before_bytes);
    options.path = dir.Path("ref.db");
    ASSERT_TRUE(Record(options, run, &trends).ok());
    const std::string after = Dump(options.path);
    ASSERT_NE(before, after);

    int fault_at = 1;
    for (;; ++fault_at) {
      ASSERT_LT(fault_at, 1000) << "the writer never ends";
      const std::string sub = dir.Path("f" + std::to_string(fault_at));
      const std::string path = sub + "/history.db";
      testing_support::MakeHostDir(sub);
      if (c.runs_before) WriteHostFile(path, before_bytes);
      int out[2];
      ASSERT_EQ(::pipe(out), 0);
      const pid_t child = ::fork();
      ASSERT_NE(child, -1);
      if (child == 0) {
        ::close(out[0]);
        InstallShim(c.fault, fault_at);
        std::vector<LinkTrend> child_trends;
        const Status status = Record(Options{path, 1}, run, &child_trends);
        (void)!::write(out[1], status.message.data(), status.message.size());
        ::_exit(status.ok() ? 0 : 1);
      }
      ::close(out[1]);
      std::string message;
      char buffer[512];
      ssize_t n;
      while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) message.append(buffer, static_cast<std::size_t>(n));
      ::close(out[0]);
      int wstatus = 0;
      ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
      SCOPED_TRACE("fault at change " + std::to_string(fault_at));
      if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) {
        EXPECT_EQ(Dump(path), after);
        break;
      }
      if (c.fault == Fault::kKill) {
        ASSERT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGKILL);
      } else {
        ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 1);
        EXPECT_EQ(message, "history " + path + ": database or disk is full");
      }
      if (std::filesystem::exists(path)) {
        EXPECT_EQ(IntegrityCheck(path), "ok");
        const std::string now = Dump(path);
        // A failed write undoes the whole run; a kill may come after the
        // commit.
        if (c.fault == Fault::kKill) {
          EXPECT_TRUE(now == before || now == after) << now;
        } else {
          EXPECT_EQ(now, before);
        }
      } else {
        EXPECT_EQ(before, "");
      }
      EXPECT_TRUE(Record(Options{path, 1}, RunAt(10 * c.runs_before + 1), &trends).ok());
      EXPECT_EQ(IntegrityCheck(path), "ok");
    }
    EXPECT_GT(fault_at, 5) << "the writer made too few changes to be stopped in between";
  }
}

// Two runs that record at the same moment, twenty times each: every one
// waits for the other's lock and lands.
TEST(StoreProcessTest, TwoWritersAtOnceBothLand) {
  ScopedTempDir dir;
  const std::string path = dir.Path("history.db");
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  pid_t children[2];
  for (int w = 0; w < 2; ++w) {
    children[w] = ::fork();
    ASSERT_NE(children[w], -1);
    if (children[w] == 0) {
      ::close(start[1]);
      char byte;
      (void)!::read(start[0], &byte, 1);  // returns when the parent closes its end
      for (int i = 0; i < 20; ++i) {
        std::vector<LinkTrend> trends;
        const Status status = Record(Options{path}, RunAt(w * 100 + i), &trends);
        if (!status.ok()) {
          std::fprintf(stderr, "%s\n", status.message.c_str());
          ::_exit(1);
        }
      }
      ::_exit(0);
    }
  }
  ::close(start[0]);
  ::close(start[1]);
  for (pid_t child : children) {
    int wstatus = 0;
    ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
  }
  EXPECT_EQ(QueryInt(path, "SELECT count(*) FROM runs"), 40);
  EXPECT_EQ(QueryInt(path, "SELECT count(*) FROM link_totals"), 120);
  EXPECT_EQ(IntegrityCheck(path), "ok");
}

// A file the run may not write (read-only, as an unprivileged user when
// the suite runs as root): refused with its message, unchanged, and still
// readable by a query.
TEST(StoreProcessTest, AReadOnlyFileIsLeftAlone) {
  uid_t uid = 0;
  gid_t gid = 0;
  const bool drop = ::geteuid() == 0;
  if (drop) {
    const passwd* pw = ::getpwnam("nobody");
    if (!pw) GTEST_SKIP() << "the suite runs as root and the host has no unprivileged account \"nobody\"";
    uid = pw->pw_uid;
    gid = pw->pw_gid;
  }
  ScopedTempDir dir;
  const std::string path = dir.Path("history.db");
  std::vector<LinkTrend> trends;
  ASSERT_TRUE(Record(Options{path}, RunAt(0), &trends).ok());
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const std::string before = ReadHostFile(path);

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    ::close(out[0]);
    if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(126);
    std::vector<LinkTrend> child_trends;
    const Status recorded = Record(Options{path}, RunAt(1), &child_trends);
    Table table;
    const Status read = ReadTable(Query{path}, &table);
    const std::string text = std::to_string(static_cast<int>(recorded.code)) + " " + recorded.message + "\n" +
                             (read.ok() ? "read " + std::to_string(table.rows.size()) : read.message) + "\n";
    (void)!::write(out[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int wstatus = 0;
  ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
  ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
  EXPECT_EQ(text, std::to_string(static_cast<int>(Code::kError)) + " history " + path +
                      ": attempt to write a readonly database\nread 1\n");
  EXPECT_EQ(ReadHostFile(path), before);
  EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

}  // namespace
}  // namespace history

#endif  // _WIN32
