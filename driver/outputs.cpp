#include "driver/outputs.h"

#include <algorithm>
#include <string_view>

#include "common/fatal_error.h"
#include "common/text.h"
#include "driver/check.h"
#include "driver/history_sink.h"
#include "driver/verbose.h"
#include "history/history.h"
#include "msgbase/jam_writer.h"
#include "msgbase/message_body.h"
#include "msgbase/msg_writer.h"
#include "msgbase/packet_writer.h"
#include "msgbase/posting_split.h"
#include "msgbase/posting_header.h"
#include "msgbase/serial_file.h"
#include "msgbase/squish_writer.h"
#include "report/cp437.h"
#include "report/html_report.h"
#include "report/json_report.h"
#include "report/prometheus_report.h"
#include "report/link_age.h"
#include "report/report_file.h"
#include "report/summary.h"

namespace driver {

namespace {

// The outputs of one report that tally.ctl names.
const ReportOutputs& OutputsOf(const RunSettings& s, report::ReportKind kind) {
  switch (kind) {
    case report::ReportKind::kSummary:
      return s.summary;
    case report::ReportKind::kTopLowTen:
      return s.top_low_ten;
    case report::ReportKind::kAges:
      return s.ages;
  }
  return s.summary;
}

// How the keys of one report's outputs end: "MSGReportSummary", "MSGReportTen".
std::string KeySuffix(report::ReportKind kind) {
  return kind == report::ReportKind::kSummary ? "ReportSummary" : "ReportTen";
}

// The number that a posting's subject carries: "OutBound tally #N".
int ReportNumber(report::ReportKind kind) {
  switch (kind) {
    case report::ReportKind::kSummary:
      return 1;
    case report::ReportKind::kTopLowTen:
      return 2;
    case report::ReportKind::kAges:
      return 3;
  }
  return 1;
}

// The code page of the node's text as the CHRS kludge names it.
int CodePageNumber(const RunSettings& s) { return s.code_page == report::CodePage::k866 ? 866 : 437; }

// The parts of a report's posting: one, unchanged, within the size that
// tossers and readers take; else parts that each repeat the report's head
// and tail.
std::vector<msgbase::PostingPart> PostingParts(const report::Report& r, const fido::MsgHeader& header) {
  return msgbase::SplitPosting(header, msgbase::MessageBody{r.PostingLines()}, report::kReportHeadLines,
                               r.tail().size());
}

// The console that a dry run, the JSON's "-" and the check print to: past
// the held console.
platform::Env& OpenConsole(platform::Env& env, const RunOptions& options) {
  return options.held != nullptr ? options.held->inner() : env;
}

// True when text for the console should be UTF-8: on a terminal, or when
// the locale (LC_ALL, else LC_CTYPE, else LANG) names UTF-8.
bool ConsoleIsUtf8(platform::Env& env) {
  if (env.IsOutputTerminal()) return true;
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    locale = env.GetEnvVar(name);
    if (!locale.empty()) break;
  }
  locale = common::UpperCopy(locale);
  return locale.find("UTF-8") != std::string::npos || locale.find("UTF8") != std::string::npos;
}

// `text` into the file `target` whole (through a temporary file), or line
// by line past the held console for "-".
void WriteWhole(platform::Env& env, platform::Env& console, const std::string& target, std::string_view text) {
  if (target != "-") return report::WriteJsonFile(env, target, text);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    console.WriteLine(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

// What the status page and the metrics read of the run.
report::StatusInput StatusOf(platform::Env& env, const RunResult& run) {
  report::StatusInput input;
  input.results = &run.results;
  input.utc_offset_minutes = env.UtcOffsetMinutes(run.results.generated);
  input.node = run.settings.own_address_text;
  input.origin = run.settings.origin;
  input.alert_days = run.settings.alert_days;
  input.link_alert_days = &run.settings.link_alert_days;
  input.age_bands = run.settings.age_bands;
  input.code_page = run.settings.code_page;
  return input;
}

// ReportSummary, ReportTen: the body as a text file.
class TextFileSink : public Sink {
 public:
  TextFileSink(platform::Env& env, const RunSettings& s) : env_(env), s_(s) {}
  bool ReadsReport(report::ReportKind kind) const override { return !OutputsOf(s_, kind).file.empty(); }
  void TakeReport(const report::Report& r) override {
    const std::string& file = OutputsOf(s_, r.kind()).file;
    if (!file.empty()) report::WriteReportFile(env_, file, r);
  }
  void Preflight(Problems* problems) override {
    if (!s_.summary.file.empty()) CheckReportFile(env_, "ReportSummary", s_.summary.file, problems);
    if (!s_.top_low_ten.file.empty()) CheckReportFile(env_, "ReportTen", s_.top_low_ten.file, problems);
  }

 private:
  platform::Env& env_;
  const RunSettings& s_;
};

// The MSGID serial of the postings of both bases. It is taken from the
// clock once, between the summary's file and its first posting, whether or
// not anything is posted; the postings of the second report go on
// counting. The serial file beside tally.ctl keeps runs close together
// from repeating a serial. The sinks that post share it.
class MsgIdSink : public Sink {
 public:
  MsgIdSink(platform::Env& env, const RunSettings& s) : env_(env), s_(s) {}
  bool ReadsReport(report::ReportKind /*kind*/) const override { return false; }  // the kind alone
  void TakeReport(const report::Report& r) override {
    if (r.kind() == report::ReportKind::kSummary) msg_id_.InitMsgId(s_.own_address_text, env_.Now(), &serials_);
  }
  msgbase::MsgId& msg_id() { return msg_id_; }

 private:
  platform::Env& env_;
  const RunSettings& s_;
  msgbase::SerialFile serials_{env_, msgbase::kSerialFileName};
  msgbase::MsgId msg_id_;
};

// MSGReportSummary and MSGReportTen, or SQReportSummary and SQReportTen:
// the report posted to All.
class PostingSink : public Sink {
 public:
  PostingSink(platform::Env& env, const RunSettings& s, msgbase::MsgId& msg_id, msgbase::BaseKind kind)
      : env_(env), s_(s), msg_id_(msg_id), kind_(kind) {}
  bool ReadsReport(report::ReportKind kind) const override {
    const ReportOutputs& outputs = OutputsOf(s_, kind);
    return !(kind_ == msgbase::BaseKind::kMsg ? outputs.msg_base : outputs.squish_base).empty();
  }
  void TakeReport(const report::Report& r) override {
    const ReportOutputs& outputs = OutputsOf(s_, r.kind());
    const std::string& base = kind_ == msgbase::BaseKind::kMsg ? outputs.msg_base : outputs.squish_base;
    if (base.empty()) return;
    const bool msg = kind_ == msgbase::BaseKind::kMsg;
    env_.WriteLine(msg ? "Reporting to MSG base..." : "Reporting to SQUISH base...");
    fido::MsgHeader header;
    msgbase::PreparePostingHeader(ReportNumber(r.kind()), kind_, s_.own_address, &header);
    // These bases keep a report whole in one message, however long, as
    // they always have.
    const int chrs = s_.chrs ? CodePageNumber(s_) : 0;
    const msgbase::MessageBody body{r.PostingLines()};
    // The writer's status names the file and says why.
    const platform::Status result = msg ? msgbase::PostToMsgBase(env_, base, header, body, msg_id_, chrs, s_.msg_high_water)
                                        : msgbase::PostToSquishBase(env_, base, header, body, msg_id_, chrs);
    if (!result.ok()) {
      common::FatalError(msg ? "Unable to report to MSG base." : "Unable to report to SQUISH base.", result.message);
    }
  }
  void Preflight(Problems* problems) override {
    const bool msg = kind_ == msgbase::BaseKind::kMsg;
    const auto check = msg ? CheckMsgBase : CheckSquishBase;
    const char* prefix = msg ? "MSG" : "SQ";
    for (const report::ReportKind kind : {report::ReportKind::kSummary, report::ReportKind::kTopLowTen}) {
      const ReportOutputs& outputs = OutputsOf(s_, kind);
      const std::string& base = msg ? outputs.msg_base : outputs.squish_base;
      if (!base.empty()) check(env_, std::string(prefix) + KeySuffix(kind), base, problems);
    }
  }

 private:
  platform::Env& env_;
  const RunSettings& s_;
  msgbase::MsgId& msg_id_;
  msgbase::BaseKind kind_;
};

// JAMReportSummary and JAMReportTen: the report posted to All in a JAM
// base, with the CHRS kludge of the node's code page.
class JamSink : public Sink {
 public:
  JamSink(platform::Env& env, const RunSettings& s, msgbase::MsgId& msg_id) : env_(env), s_(s), msg_id_(msg_id) {}
  bool ReadsReport(report::ReportKind kind) const override { return !OutputsOf(s_, kind).jam_base.empty(); }
  void TakeReport(const report::Report& r) override {
    const std::string& base = OutputsOf(s_, r.kind()).jam_base;
    if (base.empty()) return;
    env_.WriteLine("Reporting to JAM base...");
    fido::MsgHeader header;
    msgbase::PreparePostingHeader(ReportNumber(r.kind()), msgbase::BaseKind::kSquish, s_.own_address, &header);
    msgbase::JamPostOptions options;
    options.code_page = CodePageNumber(s_);
    for (const msgbase::PostingPart& part : PostingParts(r, header)) {
      const platform::Status result = msgbase::PostToJamBase(env_, base, part.header, part.body, msg_id_, options);
      if (!result.ok()) common::FatalError("Unable to report to JAM base.", result.message);
    }
  }
  void Preflight(Problems* problems) override {
    for (const report::ReportKind kind : {report::ReportKind::kSummary, report::ReportKind::kTopLowTen}) {
      const std::string& base = OutputsOf(s_, kind).jam_base;
      if (!base.empty()) CheckJamBase(env_, "JAM" + KeySuffix(kind), base, problems);
    }
  }

 private:
  platform::Env& env_;
  const RunSettings& s_;
  msgbase::MsgId& msg_id_;
};

// PktReportSummary and PktReportTen: the report in one packet from the
// node to itself, for the node's tosser: an echomail message of the area,
// or a NetMail to the address given.
class PacketSink : public Sink {
 public:
  PacketSink(platform::Env& env, const RunSettings& s, msgbase::MsgId& msg_id)
      : env_(env), s_(s), msg_id_(msg_id) {}
  bool ReadsReport(report::ReportKind kind) const override { return !OutputsOf(s_, kind).packet.dir.empty(); }
  void TakeReport(const report::Report& r) override {
    const PacketTarget& target = OutputsOf(s_, r.kind()).packet;
    if (target.dir.empty()) return;
    env_.WriteLine("Reporting to packet...");
    fido::MsgHeader header;
    msgbase::PreparePostingHeader(ReportNumber(r.kind()), msgbase::BaseKind::kSquish, s_.own_address, &header);
    msgbase::PacketOptions options;
    options.area = target.area;
    if (target.area.empty()) {
      header.DestAddr = target.netmail_to;
      header.Attribute |= fido::kAttrPrivate;
      options.packet_to = s_.own_address;
    }
    options.password = s_.packet_password;
    options.code_page = CodePageNumber(s_);
    std::vector<msgbase::PacketMessage> messages;
    for (msgbase::PostingPart& part : PostingParts(r, header)) {
      messages.push_back({std::move(part.header), std::move(part.body)});
    }
    const platform::Status result = msgbase::WritePacket(env_, target.dir, messages, msg_id_, options);
    if (!result.ok()) common::FatalError("Unable to write report packet.", result.message);
  }
  void Preflight(Problems* problems) override {
    for (const report::ReportKind kind : {report::ReportKind::kSummary, report::ReportKind::kTopLowTen}) {
      const std::string& dir = OutputsOf(s_, kind).packet.dir;
      if (!dir.empty()) CheckPacketDir(env_, "Pkt" + KeySuffix(kind), dir, problems);
    }
  }

 private:
  platform::Env& env_;
  const RunSettings& s_;
  msgbase::MsgId& msg_id_;
};

// A dry run: each report between empty lines on the console, past a
// console held back.
class ConsoleSink : public Sink {
 public:
  // With `to_errors` the reports go to standard error (standard output
  // carries the JSON report).
  ConsoleSink(platform::Env& out, bool to_errors) : out_(out), to_errors_(to_errors) {}
  void TakeReport(const report::Report& r) override {
    const bool utf8 = ConsoleIsUtf8(out_);
    Write("");
    for (const std::string& line : r.body()) Write(utf8 ? report::Cp437ToUtf8(line) : line);
    Write("");
  }

 private:
  void Write(std::string_view line) { to_errors_ ? out_.WriteError(line) : out_.WriteLine(line); }

  platform::Env& out_;
  bool to_errors_;
};

// --json, else JSONReport: the JSON report into its file, or past the held
// console for "-".
class JsonSink : public Sink {
 public:
  JsonSink(platform::Env& env, platform::Env& console, std::string target)
      : env_(env), console_(console), target_(std::move(target)) {}
  bool ReadsHealth() const override { return true; }
  bool ReadsReport(report::ReportKind /*kind*/) const override { return false; }
  void Finish(const RunResult& run) override {
    const results::Results& r = run.results;
    report::JsonReportInput input;
    input.table = &r.table;
    input.grand_total = r.grand_total;
    const results::Health health = HostStyle(r.health);
    input.health = &health;
    input.generated = r.generated;
    input.utc_offset_minutes = env_.UtcOffsetMinutes(r.generated);
    input.node = run.settings.own_address_text;
    input.origin = run.settings.origin;
    input.alert_days = run.settings.alert_days;
    input.link_names = &run.settings.link_names;
    input.paused_links = &run.settings.paused_links;
    input.link_alert_days = &run.settings.link_alert_days;
    input.code_page = run.settings.code_page;
    input.age_buckets = &run.settings.age_buckets;
    input.trends = run.trends;
    input.mailer_state = &r.mailer_state;
    input.lint = &r.lint;
    std::vector<results::LintFinding> lint;
    if (run.step_lint != nullptr) {
      lint = r.lint;
      lint.insert(lint.end(), run.step_lint->begin(), run.step_lint->end());
      input.lint = &lint;
    }
    WriteWhole(env_, console_, target_, report::BuildJsonReport(input));
  }
  void Preflight(Problems* problems) override {
    if (target_ != "-") CheckWholeFile(env_, "JSON report", target_, problems);
  }

 private:
  platform::Env& env_;
  platform::Env& console_;
  std::string target_;
};

// --html, else HTMLReport: the status page into its file, or past the held
// console for "-".
class HtmlSink : public Sink {
 public:
  HtmlSink(platform::Env& env, platform::Env& console, std::string target)
      : env_(env), console_(console), target_(std::move(target)) {}
  bool ReadsHealth() const override { return true; }
  bool ReadsReport(report::ReportKind /*kind*/) const override { return false; }
  void Finish(const RunResult& run) override {
    WriteWhole(env_, console_, target_, report::BuildHtmlReport(StatusOf(env_, run)));
  }
  void Preflight(Problems* problems) override {
    if (target_ != "-") CheckWholeFile(env_, "status page", target_, problems);
  }

 private:
  platform::Env& env_;
  platform::Env& console_;
  std::string target_;
};

// --prometheus, else PrometheusFile: the metrics into their file, or past
// the held console for "-". The run's duration counts from when the
// outputs are made, just before the scans.
class PrometheusSink : public Sink {
 public:
  PrometheusSink(platform::Env& env, platform::Env& console, std::string target)
      : env_(env), console_(console), target_(std::move(target)), start_(env.Now()) {}
  bool ReadsHealth() const override { return true; }
  bool ReadsReport(report::ReportKind /*kind*/) const override { return false; }
  void Finish(const RunResult& run) override {
    const report::StatusInput input = StatusOf(env_, run);
    const auto seconds = [](const platform::LocalTime& t) {
      return static_cast<double>(report::UnixSeconds(t, 0)) + t.hundredths / 100.0;
    };
    const double duration = seconds(env_.Now()) - seconds(start_);
    WriteWhole(env_, console_, target_, report::BuildPrometheusMetrics(input, duration));
  }
  void Preflight(Problems* problems) override {
    if (target_ != "-") CheckWholeFile(env_, "metrics", target_, problems);
  }

 private:
  platform::Env& env_;
  platform::Env& console_;
  std::string target_;
  platform::LocalTime start_;
};

// --check: the figures of the check, its line and its status.
class CheckSink : public Sink {
 public:
  CheckSink(platform::Env& env, CheckOutcome* outcome) : env_(env), outcome_(outcome) {}
  bool ReadsHealth() const override { return true; }
  bool ReadsReport(report::ReportKind /*kind*/) const override { return false; }
  void Finish(const RunResult& run) override {
    const results::Results& r = run.results;
    CheckFigures figures;
    figures.stale = report::StaleLinks(r.table, run.settings.alert_days, run.settings.link_alert_days);
    figures.orphan_bundles = r.health.orphan_bundles.size();
    figures.missing_attachments = r.health.missing_attachments.size();
    figures.unreadable_messages = r.health.unreadable_messages.size();
    for (const results::LinkMailerState& link : r.mailer_state.links) {
      std::int64_t oldest = -1;
      for (const results::BusyFlag& flag : link.busy) {
        if (flag.stale) oldest = std::max(oldest, flag.age_seconds);
      }
      if (oldest >= 0) figures.stale_busy.emplace_back(fido::AddressText(link.link), oldest / 3600);
      if (link.hold_expired) figures.expired_holds.push_back(fido::AddressText(link.link));
    }
    figures.lint = static_cast<std::size_t>(std::count_if(r.lint.begin(), r.lint.end(), [](const auto& f) {
      return f.code != results::LintCode::kOrphanBundle;
    }));
    figures.total = r.grand_total;
    figures.links = r.table.Count();
    for (const results::LinkTotals& link : r.table.Links()) {
      figures.oldest_days =
          std::max(figures.oldest_days, report::OldestItemAgeDays(link, r.table.Today()).value_or(0));
    }
    figures.alert_days = run.settings.alert_days;
    const HistorySettings& history = run.settings.history;
    if (history.growing_runs > 0 && !history.file.empty()) {
      // The history as the last recorded run left it: a check records nothing.
      std::string path, message;
      if (HistoryHostPath(env_, history, &path, &message)) {
        figures.growing = GrowingLinks(env_, path, r, history.growing_runs);
        figures.growing_runs = history.growing_runs;
      } else {
        env_.WriteError("tally: " + message);
      }
    }
    outcome_->line = CheckLine(figures);
    outcome_->status = CheckStatus(figures);
  }

 private:
  platform::Env& env_;
  CheckOutcome* outcome_;
};

}  // namespace

Sinks MakeOutputs(platform::Env& env, const RunOptions& options, const RunSettings& s, CheckOutcome* check) {
  Sinks sinks;
  platform::Env& console = OpenConsole(env, options);
  if (!s.history.file.empty() && !history::Available()) {
    common::FatalError("History is not available in this build.",
                       "History " + s.history.file + ": this tally was built without SQLite, which keeps the history");
  }
  if (options.check) {
    sinks.push_back(std::make_unique<CheckSink>(env, check));
    return sinks;
  }
  const std::string& json = s.json_report;
  if (options.dry_run) {
    // The console carries the JSON (or the page, or the metrics) alone when
    // it goes there; quiet means no report either.
    const bool console_taken = json == "-" || s.html_report == "-" || s.prometheus_file == "-";
    if (!options.quiet) sinks.push_back(std::make_unique<ConsoleSink>(console, console_taken));
  } else {
    auto serial = std::make_unique<MsgIdSink>(env, s);
    msgbase::MsgId& msg_id = serial->msg_id();
    sinks.push_back(std::make_unique<TextFileSink>(env, s));
    sinks.push_back(std::move(serial));
    sinks.push_back(std::make_unique<PostingSink>(env, s, msg_id, msgbase::BaseKind::kMsg));
    sinks.push_back(std::make_unique<PostingSink>(env, s, msg_id, msgbase::BaseKind::kSquish));
    sinks.push_back(std::make_unique<JamSink>(env, s, msg_id));
    sinks.push_back(std::make_unique<PacketSink>(env, s, msg_id));
    // Last of the writers: the history is written once every report is out.
    if (!s.history.file.empty()) sinks.push_back(MakeHistorySink(env, options.verbose));
  }
  if (!json.empty()) sinks.push_back(std::make_unique<JsonSink>(env, console, json));
  if (!s.html_report.empty()) sinks.push_back(std::make_unique<HtmlSink>(env, console, s.html_report));
  if (!s.prometheus_file.empty()) sinks.push_back(std::make_unique<PrometheusSink>(env, console, s.prometheus_file));
  return sinks;
}

void PreflightOutputs(platform::Env& env, const Sinks& sinks) {
  Problems problems;
  for (const auto& sink : sinks) sink->Preflight(&problems);
  if (problems.empty()) return;
  for (std::size_t i = 1; i < problems.size(); ++i) {
    if (problems[i].detail != problems[0].detail) env.WriteError("tally: " + problems[i].detail);
  }
  common::FatalError(problems[0].message, problems[0].detail);
}

}  // namespace driver
