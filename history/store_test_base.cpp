#include "history/store_test_base.h"

#include <sqlite3.h>

#include <cstdio>
#include <iostream>

namespace history {

RunRecord MakeRun(std::int64_t time, const std::vector<std::pair<std::string, std::int64_t>>& links) {
  RunRecord run;
  run.time = time;
  run.local_time = "local " + std::to_string(time);
  run.node = "2:5020/999";
  for (const auto& [address, total] : links) {
    LinkRecord link;
    link.address = address;
    link.arcmail = total;
    link.total = total;
    run.links.push_back(link);
    run.arcmail += total;
    run.total += total;
  }
  return run;
}

namespace {

// Appends every row of `sql`'s result, columns separated by "|".
bool AppendRows(sqlite3* db, const char* sql, std::string* out) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    *out += std::string("error: ") + sqlite3_errmsg(db) + "\n";
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      *out += (i ? "|" : "") + std::string(text ? text : "NULL");
    }
    *out += "\n";
  }
  if (rc != SQLITE_DONE) *out += std::string("error: ") + sqlite3_errmsg(db) + "\n";
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE;
}

}  // namespace

std::string Dump(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::string error = std::string("error: ") + sqlite3_errmsg(db);
    sqlite3_close(db);
    return error;
  }
  std::string out;
  if (AppendRows(db, "SELECT count(*) FROM sqlite_schema", &out) && out != "0\n") {
    for (const char* sql : {"SELECT * FROM meta ORDER BY key", "SELECT * FROM runs ORDER BY id",
                            "SELECT * FROM links ORDER BY id", "SELECT * FROM link_totals ORDER BY run_id, link_id"}) {
      out += std::string("-- ") + sql + "\n";
      if (!AppendRows(db, sql, &out)) break;
    }
  } else if (out == "0\n") {
    out.clear();
  }
  sqlite3_close(db);
  return out;
}

std::string IntegrityCheck(const std::string& path) {
#ifdef TALLY_SQLITE3_SHELL
  const std::string command = std::string(TALLY_SQLITE3_SHELL) + " '" + path + "' 'PRAGMA integrity_check' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "error: cannot start the sqlite3 shell";
  std::string out;
  char buffer[256];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
#else
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  std::string out;
  AppendRows(db, "PRAGMA integrity_check", &out);
  sqlite3_close(db);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
#endif
}

bool ExecSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
  char* error = nullptr;
  if (ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::cerr << path << ": " << (error ? error : "?") << "\n";
    sqlite3_free(error);
    ok = false;
  }
  sqlite3_close(db);
  return ok;
}

std::int64_t QueryInt(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::int64_t value = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      value = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return value;
}

}  // namespace history
