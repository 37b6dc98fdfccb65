// Helpers for the tests of the SQLite history: runs made from a few
// figures, and the file read back with SQLite itself.
#ifndef TALLY_HISTORY_STORE_TEST_BASE_H_
#define TALLY_HISTORY_STORE_TEST_BASE_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "history/history.h"

namespace history {

// 2026-12-01 00:00:00 UTC.
inline constexpr std::int64_t kDay0 = 1796083200;
inline constexpr std::int64_t kDay = 86400;

// A run at `time` of node 2:5020/999 with the links' totals (all ArcMail),
// node totals their sums.
RunRecord MakeRun(std::int64_t time, const std::vector<std::pair<std::string, std::int64_t>>& links);

// Every row of the history's tables as text, in key order: equal texts
// mean equal contents. "" for a file without tables; "error: ..." when
// SQLite cannot read it.
std::string Dump(const std::string& path);

// The answer of `PRAGMA integrity_check` ("ok" for a sound file), from the
// sqlite3 shell where there is one, else from the library.
std::string IntegrityCheck(const std::string& path);

// Runs `sql` on the file, created when missing; false (with the reason on stderr) on failure.
bool ExecSql(const std::string& path, const std::string& sql);
// The first column of the first row of `sql`; -1 when there is none.
std::int64_t QueryInt(const std::string& path, const std::string& sql);

}  // namespace history

#endif  // TALLY_HISTORY_STORE_TEST_BASE_H_
