#include "driver/history_sink.h"

#include <algorithm>
#include <string_view>

#include "driver/verbose.h"
#include "fido/address.h"
#include "history/render.h"
#include "msgbase/jam_message.h"

namespace driver {

namespace {

// The date of a DOS packed date at the local midnight that starts it.
platform::LocalTime DosDateTime(std::int32_t packed) {
  platform::LocalTime t;
  t.year = 1980 + ((packed >> 9) & 127);
  t.month = std::clamp((packed >> 5) & 15, 1, 12);
  t.day = std::clamp(packed & 31, 1, 31);
  return t;
}

std::string SignedBytes(std::int64_t v) { return (v > 0 ? "+" : "") + std::to_string(v); }

// The trends by link, as the reports read them.
report::LinkTrends Figures(const std::vector<history::LinkTrend>& trends) {
  report::LinkTrends figures;
  for (const history::LinkTrend& t : trends) {
    fido::FidoAddress address;
    if (!fido::ParseAddress(t.address, &address)) continue;  // the record wrote each one from an address
    report::LinkTrendFigures& f = figures[address];
    f.change_since_previous = t.change_since_previous;
    f.change_since_week = t.change_since_week;
    f.growing_runs = t.growing_runs;
    f.waiting_since = t.waiting_since;
    f.last_empty = t.last_empty;
  }
  return figures;
}

class HistorySink : public Sink {
 public:
  HistorySink(platform::Env& env, bool verbose) : env_(env), verbose_(verbose) {}
  bool ReadsHealth() const override { return true; }
  bool ReadsReport(report::ReportKind /*kind*/) const override { return false; }

  // Runs after the summary and the top and low ten were written and
  // posted, before the ages report and the JSON report, which show the
  // trends it gives back.
  RecordOutcome Record(const RunResult& run) override {
    history::Options options;
    options.history_days = run.settings.history.days;
    std::string message;
    history::Status status;
    std::vector<history::LinkTrend> trends;
    if (!HistoryHostPath(env_, run.settings.history, &options.path, &message)) {
      status = {history::Code::kError, message};
    } else {
      const history::RunRecord record = MakeRunRecord(env_, run.results, run.settings.own_address_text);
      status = history::Record(options, record, &trends);
    }
    if (!status.ok()) {
      env_.WriteError("tally: " + status.message + " (run not kept in the history)");
      RecordOutcome fault;
      fault.lint.push_back({results::LintCode::kHistoryFault, run.settings.history.file, std::nullopt});
      return fault;
    }
    Verbose verbose(env_, verbose_);
    for (const history::LinkTrend& t : trends) {
      std::string line = "history " + t.address + ": " + std::to_string(t.total) + " bytes";
      if (t.change_since_previous) line += ", " + SignedBytes(*t.change_since_previous) + " since the previous run";
      if (t.change_since_week) line += ", " + SignedBytes(*t.change_since_week) + " in 7 days";
      if (t.growing_runs > 0) line += ", growing for " + std::to_string(t.growing_runs) + " runs";
      if (t.waiting_since) line += ", waiting since " + history::UtcText(*t.waiting_since);
      if (t.last_empty) line += ", last empty " + history::UtcText(*t.last_empty);
      verbose.Say(line);
    }
    return {Figures(trends), {}};
  }

 private:
  platform::Env& env_;
  bool verbose_;
};

}  // namespace

std::int64_t UtcSeconds(platform::Env& env, const platform::LocalTime& t) {
  return static_cast<std::int64_t>(msgbase::JamSeconds(t)) - std::int64_t{env.UtcOffsetMinutes(t)} * 60;
}

history::RunRecord MakeRunRecord(platform::Env& env, const results::Results& r, const std::string& node) {
  history::RunRecord record;
  record.time = UtcSeconds(env, r.generated);
  char local[32];
  std::snprintf(local, sizeof local, "%04d-%02d-%02d %02d:%02d:%02d", r.generated.year, r.generated.month,
                r.generated.day, r.generated.hour, r.generated.minute, r.generated.second);
  record.local_time = local;
  fido::FidoAddress own;
  record.node = fido::ParseAddress(node, &own) ? fido::AddressText(own) : node;
  record.health.missing_attachments = static_cast<std::int64_t>(r.health.missing_attachments.size());
  record.health.unreadable_messages = static_cast<std::int64_t>(r.health.unreadable_messages.size());
  record.health.passed_over_poll = r.health.passed_over_poll;
  record.health.passed_over_sent = r.health.passed_over_sent;
  record.health.orphan_bundles = static_cast<std::int64_t>(r.health.orphan_bundles.size());
  // In address order, as the reports list them.
  std::vector<const results::LinkTotals*> links;
  for (const results::LinkTotals& link : r.table.Links()) links.push_back(&link);
  std::sort(links.begin(), links.end(), [](const auto* a, const auto* b) { return a->Address < b->Address; });
  for (const results::LinkTotals* entry : links) {
    const results::LinkTotals& link = *entry;
    history::LinkRecord l;
    l.address = fido::AddressText(link.Address);
    l.netmail = link.NetMail;
    l.arcmail = link.ArcMail;
    l.files = link.Files;
    l.total = link.Total();
    if (link.Dated) l.oldest = UtcSeconds(env, DosDateTime(link.OldestDate));
    record.netmail += l.netmail;
    record.arcmail += l.arcmail;
    record.files += l.files;
    record.links.push_back(std::move(l));
  }
  record.total = record.netmail + record.arcmail + record.files;
  return record;
}

bool HistoryHostPath(platform::Env& env, const HistorySettings& settings, std::string* host, std::string* message) {
  if (settings.host_file) {
    *host = settings.file;
    return true;
  }
  const platform::Status s = env.HostPath(settings.file, host);
  if (s.ok()) return true;
  *message = "history " + settings.file + ": " + s.message;
  return false;
}

std::unique_ptr<Sink> MakeHistorySink(platform::Env& env, bool verbose) {
  return std::make_unique<HistorySink>(env, verbose);
}

std::vector<std::string> GrowingLinks(platform::Env& env, const std::string& path, const results::Results& results,
                                      int runs) {
  std::vector<std::string> growing;
  std::vector<fido::FidoAddress> addresses;
  for (const results::LinkTotals& link : results.table.Links()) addresses.push_back(link.Address);
  std::sort(addresses.begin(), addresses.end());
  for (const fido::FidoAddress& address : addresses) {
    history::Query query;
    query.path = path;
    query.link = fido::AddressText(address);
    query.runs = 1;
    history::Table table;
    const history::Status s = history::ReadTable(query, &table);
    if (s.code == history::Code::kNotFound) continue;  // no such file, no run yet, or a link it never saw
    if (!s.ok()) {
      env.WriteError("tally: " + s.message);
      return {};
    }
    if (table.trend && table.trend->growing_runs >= runs) growing.push_back(query.link);
  }
  return growing;
}

int ShowHistory(platform::Env& env, const std::string& path, const std::string& link, bool json, int runs) {
  history::Query query;
  query.path = path;
  query.runs = runs;
  if (!link.empty()) {
    // A node's address may leave out its point.
    const std::string text = link.find('.') == std::string::npos ? link + ".0" : link;
    fido::FidoAddress address;
    if (!fido::ParseAddress(text, &address)) {
      env.WriteError("tally: history: " + link + " is not an address zone:net/node.point");
      return 1;
    }
    query.link = fido::AddressText(address);
  }
  history::Table table;
  const history::Status s = history::ReadTable(query, &table);
  if (!s.ok()) {
    env.WriteError("tally: " + s.message);
    return 1;
  }
  const std::string text = json ? history::RenderJson(table) : history::RenderText(table);
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    env.WriteLine(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return 0;
}

}  // namespace driver
