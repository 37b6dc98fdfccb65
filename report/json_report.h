// The run's results for scripts, status pages and monitoring: one JSON
// document with the node, every link's totals in address order, the grand
// totals and what the scans found stuck (the health record and the links
// that have waited too long).
#ifndef TALLY_REPORT_JSON_REPORT_H_
#define TALLY_REPORT_JSON_REPORT_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "report/ages_report.h"
#include "report/link_age.h"
#include "results/health.h"
#include "results/mailer_state.h"
#include "results/outbound_lint.h"
#include "results/link_table.h"
#include "platform/env.h"
#include "report/cp866.h"
#include "report/link_age.h"

namespace report {

// The version of the document's layout that doc/tally.schema.json
// describes: it grows when a field changes its meaning or goes; fields
// added beside the others leave it as it is.
inline constexpr int kJsonSchemaVersion = 1;

struct JsonReportInput {
  const results::LinkTable* table = nullptr;
  std::int64_t grand_total = 0;
  const results::Health* health = nullptr;
  platform::LocalTime generated;  // when the summary was built
  int utc_offset_minutes = 0;     // of `generated`
  std::string node;               // the own address as tally.ctl writes it
  std::string origin;             // the origin text, "_" already spaces
  int alert_days = 14;
  // Per-link settings from the mailer's configuration; null or empty:
  // none, and the document leaves out what they add.
  const std::map<fido::FidoAddress, std::string>* link_names = nullptr;  // a "name" member
  const std::set<fido::FidoAddress>* paused_links = nullptr;              // "paused": true
  const LinkAlertDays* link_alert_days = nullptr;                         // a stale link's own alert days
  CodePage code_page = CodePage::k437;  // of the node's text
  // The age buckets that every link and the total count their items in;
  // null: the default ones.
  const AgeBuckets* age_buckets = nullptr;
  // Per link what the history says at this run; null: no "trend" members.
  const LinkTrends* trends = nullptr;
  // The mailer's flags beside the queues and the outbound lint; null:
  // the document leaves them out.
  const results::MailerState* mailer_state = nullptr;
  const std::vector<results::LintFinding>* lint = nullptr;
};

// The document, UTF-8, ending with a line feed. Text from the node's
// files is converted from the code page; host paths that are UTF-8 stay
// as they are.
std::string BuildJsonReport(const JsonReportInput& input);

// Writes "Reporting to <file_name>..." and then `text` into the file whole
// or not at all: into "<file_name>.tmp" first, which then takes the place
// of the old file (removed just before). Ends the run through FatalError
// with "Error writing report file." when a step fails; the temporary file
// is then removed and an old report stays.
void WriteJsonFile(platform::Env& env, std::string_view file_name, std::string_view text);

// "YYYY-MM-DDTHH:MM:SS" and, when `offset_minutes` is given, "+HH:MM".
std::string IsoDateTime(const platform::LocalTime& t);
std::string IsoDateTime(const platform::LocalTime& t, int offset_minutes);
// "YYYY-MM-DDTHH:MM:SSZ" of `seconds` since 1970 UTC.
std::string UtcIsoDateTime(std::int64_t seconds);

}  // namespace report

#endif  // TALLY_REPORT_JSON_REPORT_H_
