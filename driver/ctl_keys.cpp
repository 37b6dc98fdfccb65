#include "driver/ctl_keys.h"

#include <algorithm>
#include <iterator>

#include "common/text.h"

namespace driver {

namespace {

// Every key of tally.ctl, grouped by what it sets.
constexpr CtlKey kKeys[] = {
    // The mailer and the node.
    {"Mailer"},
    {"MailerCtl"},
    {"Address"},
    {"Origin"},
    {"Drive?"},
    {"CodePage"},
    {"Chrs"},
    // Outbounds beyond the mailer's own.
    {"Outbound", true},
    {"AmigaOutbound", true},
    {"LongBoxes", true},
    // Reports as text files.
    {"ReportSummary"},
    {"ReportTen"},
    {"ReportAges"},
    {"HTMLReport"},
    {"JSONReport"},
    {"PrometheusFile"},
    // Reports posted to message bases.
    {"MSGReportSummary"},
    {"MSGReportTen"},
    {"MSGReportAges"},
    {"MsgHighWater"},
    {"SQReportSummary"},
    {"SQReportTen"},
    {"SQReportAges"},
    {"JAMReportSummary"},
    {"JAMReportTen"},
    {"JAMReportAges"},
    {"PktReportSummary"},
    {"PktReportTen"},
    {"PktPassword"},
    // Ages and alerts.
    {"AlertDays"},
    {"LinkAlertDays", true},
    {"AgeBuckets"},
    {"AgeBands"},
    {"BusyStaleHours"},
    // The history of runs.
    {"History"},
    {"HistoryDays"},
    {"GrowingRuns"},
};


bool Matches(std::string_view name, std::string_view key) {
  if (name.size() != key.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char k = common::UpperAsciiChar(key[i]);
    if (name[i] == '?' ? !(k >= 'A' && k <= 'Z') : common::UpperAsciiChar(name[i]) != k) return false;
  }
  return true;
}

// The optimal string alignment distance of `a` and `b`, letter case
// ignored: insertions, deletions, substitutions and swaps of neighbours.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const bool same = common::UpperAsciiChar(a[i - 1]) == common::UpperAsciiChar(b[j - 1]);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && common::UpperAsciiChar(a[i - 1]) == common::UpperAsciiChar(b[j - 2]) &&
          common::UpperAsciiChar(a[i - 2]) == common::UpperAsciiChar(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The text without a UTF-8 byte-order mark.
std::string_view WithoutBom(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

}  // namespace

std::span<const CtlKey> KnownCtlKeys() { return kKeys; }

const CtlKey* FindCtlKey(std::string_view key) {
  const auto found = std::find_if(std::begin(kKeys), std::end(kKeys),
                                  [key](const CtlKey& row) { return Matches(row.name, key); });
  return found == std::end(kKeys) ? nullptr : &*found;
}

std::string NearestCtlKey(std::string_view key) {
  std::string best;
  std::size_t best_distance = 0;
  for (const CtlKey& row : kKeys) {
    if (row.name.find('?') != std::string_view::npos) continue;
    const std::size_t distance = Distance(key, row.name);
    if (best.empty() || distance < best_distance) {
      best = row.name;
      best_distance = distance;
    }
  }
  // A slip is a few keystrokes, fewer than a third of the key.
  const std::size_t limit = std::max<std::size_t>(1, std::min<std::size_t>(3, key.size() / 3));
  return best_distance <= limit ? best : std::string();
}

bool LooksLikeUtf16(std::string_view text) {
  return text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") ||
         text.find('\0') != std::string_view::npos;
}

std::vector<std::string> LintCtl(std::string_view text, std::string_view file) {
  std::vector<std::string> warnings;
  const std::string where(file);
  if (LooksLikeUtf16(text)) {
    warnings.push_back(where + ":1: the file is UTF-16 text; save it as ASCII or UTF-8");
    return warnings;
  }
  std::vector<std::string> seen;  // the keys that stand once, upper-cased
  for (const CtlEntry& entry : TokenizeCtl(WithoutBom(text))) {
    const std::string at = where + ":" + std::to_string(entry.line) + ": ";
    if (entry.key.empty()) {
      const std::string key = entry.words.empty() ? std::string() : entry.words.front();
      warnings.push_back(at + "key " + key + " is indented; a key starts the line, so this line sets nothing");
      continue;
    }
    if (const std::size_t equals = entry.key.find('='); equals != std::string::npos && FindCtlKey(entry.key.substr(0, equals))) {
      const std::string key = entry.key.substr(0, equals);
      warnings.push_back(at + key + " is joined to its value by '='; separate them by a space: " + key + " " +
                         entry.key.substr(equals + 1));
      continue;
    }
    const CtlKey* row = FindCtlKey(entry.key);
    if (row == nullptr) {
      const std::string nearest = NearestCtlKey(entry.key);
      warnings.push_back(at + "unknown key " + entry.key + (nearest.empty() ? "" : " (did you mean " + nearest + "?)"));
      continue;
    }
    if (entry.bare || row->repeats) continue;
    // Of a key that stands once, the last line wins: the earlier ones are
    // a slip the operator should hear of.
    std::string upper = common::UpperCopy(entry.key);
    if (std::find(seen.begin(), seen.end(), upper) != seen.end()) {
      warnings.push_back(at + "key " + entry.key + " is given again; this line replaces the earlier one");
    } else {
      seen.push_back(std::move(upper));
    }
  }
  return warnings;
}

}  // namespace driver
