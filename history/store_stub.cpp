// The history in a build without SQLite: every call says so.
#include "history/history.h"

namespace history {

namespace {

Status Unavailable(const std::string& path) {
  return {Code::kUnavailable, "history " + path + ": not available, this tally was built without SQLite"};
}

}  // namespace

bool Available() { return false; }

Status Record(const Options& options, const RunRecord&, std::vector<LinkTrend>* trends) {
  trends->clear();
  return Unavailable(options.path);
}

Status ReadTable(const Query& query, Table* table) {
  *table = Table{};
  return Unavailable(query.path);
}

}  // namespace history
