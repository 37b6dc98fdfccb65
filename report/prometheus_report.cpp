#include "report/prometheus_report.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "common/civil_date.h"
#include "report/link_age.h"
#include "report/sorting.h"
#include "report/text_append.h"

namespace report {

namespace {

class MetricsText {
 public:
  void Family(std::string_view name, std::string_view help) {
    name_ = name;
    out_.append("# HELP ").append(name).append(" ").append(help).append("\n");
    out_.append("# TYPE ").append(name).append(" gauge\n");
  }
  // One sample of the current family; `labels` are the pairs already
  // written, without the braces.
  void Sample(std::string_view labels, std::string_view value) {
    Begin(labels);
    out_.append(value);
    out_.push_back('\n');
  }
  void Sample(std::string_view labels, std::int64_t value) {
    Begin(labels);
    AppendInt(out_, value);
    out_.push_back('\n');
  }
  // A sample whose labels are `labels` and one pair more.
  void Sample(std::string_view labels, std::string_view name, std::string_view label_value, std::int64_t value) {
    out_.append(name_);
    out_.push_back('{');
    out_.append(labels);
    out_.push_back(',');
    out_.append(name);
    out_.append("=\"", 2);
    if (label_value.find_first_of("\\\"\n") == std::string_view::npos) {
      out_.append(label_value);
    } else {
      out_.append(PrometheusLabelValue(label_value));
    }
    out_.append("\"} ", 3);
    AppendInt(out_, value);
    out_.push_back('\n');
  }
  void Reserve(std::size_t bytes) { out_.reserve(bytes); }
  std::string Take() { return out_.Take(); }

 private:
  void Begin(std::string_view labels) {
    out_.append(name_);
    if (!labels.empty()) {
      out_.push_back('{');
      out_.append(labels);
      out_.push_back('}');
    }
    out_.push_back(' ');
  }

  std::string_view name_;
  TextBuffer out_;
};

std::string LabelPair(std::string_view name, std::string_view value) {
  return std::string(name) + "=\"" + PrometheusLabelValue(value) + "\"";
}

// `link="Z:N/F.P"` of the last address asked for, made again only when the
// address changes: the families of the mailer's flags ask link by link.
class LinkLabel {
 public:
  const std::string& Of(const fido::FidoAddress& address) {
    if (text_.empty() || address_ != address) {
      address_ = address;
      text_ = LabelPair("link", fido::AddressText(address));
    }
    return text_;
  }

 private:
  fido::FidoAddress address_;
  std::string text_;
};

}  // namespace

std::int64_t UnixSeconds(const platform::LocalTime& t, int offset_minutes) {
  const std::int64_t days = common::DaysFromCivil(t.year, t.month, t.day);
  return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second - std::int64_t{offset_minutes} * 60;
}

std::string PrometheusLabelValue(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string BuildPrometheusMetrics(const StatusInput& input, double run_seconds) {
  const results::Results& r = *input.results;
  const LinkView links = ByAddress(r.table);
  // The label of each link, made once for the families of the links.
  std::vector<std::string> labels;
  labels.reserve(links.size());
  for (const results::LinkTotals* link : links) labels.push_back(LabelPair("link", fido::AddressText(link->Address)));
  MetricsText m;
  m.Reserve(4096 + links.size() * 560 + r.mailer_state.links.size() * 480);

  m.Family("tally_link_bytes", "Bytes waiting for a link, by kind (netmail, arcmail, files).");
  for (std::size_t i = 0; i < links.size(); ++i) {
    m.Sample(labels[i], "kind", "netmail", links[i]->NetMail);
    m.Sample(labels[i], "kind", "arcmail", links[i]->ArcMail);
    m.Sample(labels[i], "kind", "files", links[i]->Files);
  }

  m.Family("tally_link_items", "Items waiting for a link, by flavour (hold, normal, crash, direct, immediate).");
  for (std::size_t i = 0; i < links.size(); ++i) {
    for (std::size_t f = 0; f < results::kFlavourCount; ++f) {
      const auto flavour = static_cast<results::Flavour>(f);
      m.Sample(labels[i], "flavour", results::FlavourName(flavour), links[i]->Ages.Of(flavour).count);
    }
  }

  m.Family("tally_link_oldest_item_age_seconds",
           "Age of the oldest item of any kind waiting for a link, in whole days; links without an item have none.");
  for (std::size_t i = 0; i < links.size(); ++i) {
    const std::optional<int> days = OldestItemAgeDays(*links[i], r.table.Today());
    if (days) m.Sample(labels[i], std::int64_t{*days} * 86400);
  }

  // The mailer's flags, for the links that have any.
  const std::vector<results::LinkMailerState>& mailer = r.mailer_state.links;
  LinkLabel link;
  m.Family("tally_link_busy_flags", "Busy and call flags of a link, by state (fresh, stale).");
  for (const results::LinkMailerState& state : mailer) {
    if (state.busy.empty()) continue;
    std::size_t stale = 0;
    for (const results::BusyFlag& flag : state.busy) stale += flag.stale ? 1 : 0;
    m.Sample(link.Of(state.link), "state", "fresh", static_cast<std::int64_t>(state.busy.size() - stale));
    m.Sample(link.Of(state.link), "state", "stale", static_cast<std::int64_t>(stale));
  }
  m.Family("tally_link_busy_flag_age_seconds", "Age of the oldest busy or call flag of a link.");
  for (const results::LinkMailerState& state : mailer) {
    if (state.busy.empty()) continue;
    std::int64_t oldest = 0;
    for (const results::BusyFlag& flag : state.busy) oldest = std::max(oldest, flag.age_seconds);
    m.Sample(link.Of(state.link), oldest);
  }
  m.Family("tally_link_hold_until_timestamp_seconds", "Time no call is made to a link before, in seconds since the Unix epoch.");
  for (const results::LinkMailerState& state : mailer) {
    if (state.hold_until) m.Sample(link.Of(state.link), *state.hold_until);
  }
  m.Family("tally_link_hold_expired", "1 when the time a link is held until has passed and the hold flag is still there.");
  for (const results::LinkMailerState& state : mailer) {
    if (state.hold_until) m.Sample(link.Of(state.link), state.hold_expired ? "1" : "0");
  }
  m.Family("tally_link_good_tries", "Sessions with a link that ended well since the mailer reset its count.");
  for (const results::LinkMailerState& state : mailer) {
    if (state.tries) m.Sample(link.Of(state.link), std::int64_t{state.tries->good});
  }
  m.Family("tally_link_failed_tries", "Sessions with a link that failed since the mailer reset its count.");
  for (const results::LinkMailerState& state : mailer) {
    if (state.tries) m.Sample(link.Of(state.link), std::int64_t{state.tries->failed});
  }

  const results::Health& h = r.health;
  m.Family("tally_health_items", "Entries of each health list of the run.");
  const std::pair<const char*, std::size_t> health[] = {
      {"missing_attachments", h.missing_attachments.size()},
      {"unreadable_messages", h.unreadable_messages.size()},
      {"orphan_bundles", h.orphan_bundles.size()},
      {"stale_links", StaleLinksOf(input).size()},
      {"passed_over_poll", static_cast<std::size_t>(h.passed_over_poll)},
      {"passed_over_sent", static_cast<std::size_t>(h.passed_over_sent)},
  };
  for (const auto& [kind, count] : health) m.Sample(LabelPair("kind", kind), static_cast<std::int64_t>(count));

  m.Family("tally_lint_findings", "Files in the outbound that no mailer will send, by finding.");
  std::array<std::size_t, results::kLintCodeNames.size()> lint{};
  for (const results::LintFinding& f : r.lint) ++lint[static_cast<std::size_t>(f.code)];
  for (std::size_t i = 0; i < lint.size(); ++i) m.Sample(LabelPair("code", results::kLintCodeNames[i]), static_cast<std::int64_t>(lint[i]));

  m.Family("tally_links", "Links with something waiting.");
  m.Sample("", std::to_string(r.table.Count()));

  m.Family("tally_bytes", "Bytes waiting for all links.");
  m.Sample("", std::to_string(r.grand_total));

  m.Family("tally_last_run_timestamp_seconds", "When the run made its results, in seconds since the Unix epoch.");
  m.Sample("", std::to_string(UnixSeconds(r.generated, input.utc_offset_minutes)));

  m.Family("tally_run_duration_seconds", "How long the run took.");
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.2f", run_seconds < 0 ? 0.0 : run_seconds);
  m.Sample("", duration);
  return m.Take();
}

}  // namespace report
