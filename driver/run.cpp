#include "driver/run.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/fatal_error.h"
#include "common/text.h"
#include "common/version.h"
#include "driver/check.h"
#include "driver/control_file.h"
#include "driver/outbound_keys.h"
#include "driver/settings.h"
#include "driver/verbose.h"
#include "fido/binkd_config.h"
#include "fido/mailer_ctl.h"
#include "msgbase/msg_writer.h"
#include "msgbase/posting_header.h"
#include "msgbase/serial_file.h"
#include "msgbase/squish_writer.h"
#include "results/link_table.h"
#include "outbound/orphan_bundles.h"
#include "outbound/other_styles.h"
#include "outbound/scan_outbound.h"
#include "report/cp437.h"
#include "report/json_report.h"
#include "report/layout.h"
#include "report/link_age.h"
#include "report/report_file.h"
#include "report/report_lines.h"
#include "report/sorting.h"
#include "report/summary.h"
#include "report/top_low_ten.h"

namespace driver {

namespace {

constexpr char kNotice[] = "Free software: sums what waits in a FidoNet outbound, per link.";

void ShowBanner(platform::Env& env) {
  env.ClearConsole();
  env.WriteLine("");
  env.WriteLine(std::string("Arcmail Attach style Outbound analyzer.  ") + std::string(common::kVersionText));
  env.WriteLine(kNotice);
  env.WriteLine("");
}

// Maps the DriveA..DriveZ keys of tally.ctl onto the host.
void MapDrives(platform::Env& env, const ControlFile& ctl, Verbose& verbose) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string dir = ctl.Value(std::string("Drive") + letter);
    if (dir.empty()) continue;
    env.MapDrive(letter, dir);
    verbose.Drive(letter);
  }
}

// tally.ctl, then the mailer's control file that it names.
RunSettings ReadSettings(platform::Env& env, const RunOptions& options, Verbose& verbose) {
  env.WriteLine("Reading CTL file...");
  ControlFile ctl;
  ctl.LoadCtl(env, options.ctl_name);
  verbose.Say("control file " + ctl.Where());
  env.WriteLine("Parsing CTL file...");
  RunSettings s = TakeSettings(ctl);
  MapDrives(env, ctl, verbose);
  if (s.other_mailer == OutboundMailer::kBso) return s;
  if (s.other_mailer == OutboundMailer::kBinkd) {
    env.WriteLine("Reading binkd control file " + s.MailerCtlName + "...");
    AddBinkdStyles(fido::ReadBinkdConfig(env, s.MailerCtlName), s.styles);
    verbose.Place("mailer control file", s.MailerCtlName);
    return s;
  }
  env.WriteLine("Reading " + s.MailerType + " control file " + s.MailerCtlName + "...");
  s.Mailer = fido::ReadMailerCtl(env, s.mailer_kind, s.MailerCtlName);
  verbose.Place("mailer control file", s.MailerCtlName);
  verbose.Place("NetMail directory", s.Mailer.NetMailDir);
  if (!s.Mailer.FileBoxDir.empty()) verbose.Place("file box directory", s.Mailer.FileBoxDir);
  return s;
}

fido::MsgHeader PostingHeader(int report_number, msgbase::BaseKind kind, const fido::FidoAddress& own) {
  fido::MsgHeader header;
  msgbase::PreparePostingHeader(report_number, kind, own, &header);
  return header;
}

// Ends the run with `message` when a posting failed; the writer's status
// names the file and says why.
void CheckPosting(const platform::Status& result, const char* message) {
  if (!result.ok()) common::FatalError(message, result.message);
}

// Posts the report in `lines` to the message bases of `outputs` that are
// set: the *.msg base first, then the Squish base.
void PostReport(platform::Env& env, int report_number, const ReportOutputs& outputs, const fido::FidoAddress& own,
                const report::ReportLines& lines, msgbase::MsgId& msg_id) {
  if (!outputs.msg_base.empty()) {
    env.WriteLine("Reporting to MSG base...");
    const fido::MsgHeader header = PostingHeader(report_number, msgbase::BaseKind::kMsg, own);
    CheckPosting(msgbase::PostToMsgBase(env, outputs.msg_base, header, lines, msg_id),
                 "Unable to report to MSG base.");
  }
  if (!outputs.squish_base.empty()) {
    env.WriteLine("Reporting to SQUISH base...");
    const fido::MsgHeader header = PostingHeader(report_number, msgbase::BaseKind::kSquish, own);
    CheckPosting(msgbase::PostToSquishBase(env, outputs.squish_base, header, lines, msg_id),
                 "Unable to report to SQUISH base.");
  }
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

// Where each report goes: to its outputs, or with a dry run to the
// console alone.
class Delivery {
 public:
  Delivery(platform::Env& env, const RunOptions& options, const RunSettings& s) : env_(env), options_(options), s_(s) {}

  void Send(int report_number, const ReportOutputs& outputs, const report::ReportLines& lines) {
    if (options_.check) return;
    if (options_.dry_run) {
      // The console carries the JSON alone when it goes there.
      if (options_.json != "-") Show(lines);
      return;
    }
    if (!outputs.file.empty()) report::WriteReportFile(env_, outputs.file, lines);
    // The MSGID serial is taken from the clock once, between the summary's
    // file and its first posting, whether or not anything is posted; the
    // postings of the second report go on counting. The serial file beside
    // tally.ctl keeps runs close together from repeating a serial.
    if (report_number == 1) msg_id_.InitMsgId(s_.OwnAddressText, env_.Now(), &serials_);
    PostReport(env_, report_number, outputs, s_.OwnAddress, lines, msg_id_);
  }

 private:
  // Prints the report between empty lines, past a console held back.
  void Show(const report::ReportLines& lines) {
    platform::Env& out = options_.held != nullptr ? options_.held->inner() : env_;
    const bool utf8 = ConsoleIsUtf8(out);
    out.WriteLine("");
    for (int k = 1; k <= lines.LineCount(); ++k) {
      out.WriteLine(utf8 ? report::Cp437ToUtf8(lines.Line(k)) : lines.Line(k));
    }
    out.WriteLine("");
  }

  platform::Env& env_;
  const RunOptions& options_;
  const RunSettings& s_;
  msgbase::SerialFile serials_{env_, msgbase::kSerialFileName};
  msgbase::MsgId msg_id_;
};

// Where the JSON report goes: --json, else (except in a dry run) the
// JSONReport key; empty for nowhere. A check writes nothing.
std::string JsonTarget(const RunOptions& options, const RunSettings& s) {
  if (options.check) return {};
  if (options.json) return *options.json;
  return options.dry_run ? std::string() : s.json_report;
}

// Writes the JSON report to its file, or past the held console for "-".
void DeliverJson(platform::Env& env, const RunOptions& options, const std::string& target, const std::string& text) {
  if (target != "-") return report::WriteJsonFile(env, target, text);
  platform::Env& out = options.held != nullptr ? options.held->inner() : env;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    out.WriteLine(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
}

CheckFigures Figures(const results::LinkTable& table, std::int64_t grand_total, const results::Health& health,
                     int alert_days) {
  CheckFigures figures;
  figures.stale = report::StaleLinks(table, alert_days);
  figures.orphan_bundles = health.orphan_bundles.size();
  figures.missing_attachments = health.missing_attachments.size();
  figures.total = grand_total;
  figures.links = table.Count();
  for (const results::LinkTotals& link : table.Links()) {
    figures.oldest_days = std::max(figures.oldest_days, report::OldestAgeDays(link, table.Today()).value_or(0));
  }
  figures.alert_days = alert_days;
  return figures;
}

// The run; with --check, the check's line and status in *check.
void Run(platform::Env& env, const RunOptions& options, std::string* check_line, int* check_status) {
  ShowBanner(env);
  Verbose verbose(env, options.verbose);
  const RunSettings s = ReadSettings(env, options, verbose);
  const int alert_days = options.alert_days.value_or(s.alert_days);
  const std::string json_target = JsonTarget(options, s);
  // What the scans pass over is gathered only when something shows it
  // (long boxes report nothing).
  const bool want_health = options.verbose || options.check || !json_target.empty();

  results::LinkTable table;
  results::Health health;
  table.ComputeToday(env.Now());
  if (s.other_mailer) {
    // These mailers keep no NetMail directory: tally.ctl (or binkd's
    // configuration) must name at least one outbound.
    CheckOutboundGiven(s.styles);
  } else if (want_health) {
    outbound::ScanOutbound(env, s.Mailer, s.OwnAddress, table, health);
  } else {
    outbound::ScanOutbound(env, s.Mailer, s.OwnAddress, table);
  }
  if (!s.styles.empty()) {
    outbound::ScanOtherStyles(env, s.styles, s.OwnAddress, table, want_health ? &health : nullptr);
  }
  if (want_health) {
    outbound::FindOrphanBundles(env, health);
    verbose.Health(health, report::StaleLinks(table, alert_days), alert_days, !s.other_mailer);
  }

  Delivery delivery(env, options, s);
  env.WriteLine("Sorting data by address...");
  report::SortLinks(table, true);
  const std::int64_t grand_total = report::ComputeGrandTotal(table);
  env.WriteLine("Creating summary report...");
  report::ReportLines lines;
  const platform::LocalTime now = env.Now();
  report::BuildSummary(table, grand_total, now, s.OriginText, lines);
  std::string json;
  if (!json_target.empty()) {
    report::JsonReportInput input;
    input.table = &table;
    input.grand_total = grand_total;
    input.health = &health;
    input.generated = now;
    input.utc_offset_minutes = env.UtcOffsetMinutes(now);
    input.node = s.OwnAddressText;
    input.origin = s.OriginText;
    input.alert_days = alert_days;
    input.code_page = s.code_page;
    json = report::BuildJsonReport(input);
  }
  if (options.check) {
    const CheckFigures figures = Figures(table, grand_total, health, alert_days);
    *check_line = CheckLine(figures);
    *check_status = CheckStatus(figures);
  }
  delivery.Send(1, s.summary, lines);

  env.WriteLine("Sorting data by size...");
  report::SortLinks(table, false);
  env.WriteLine("Creating top ten & low ten report...");
  report::BuildTopLowTen(table, grand_total, s.OriginText, lines);
  delivery.Send(2, s.top_low_ten, lines);
  if (!json_target.empty()) DeliverJson(env, options, json_target, json);

  env.WriteLine("");
  env.WriteLine("Done.");
}

}  // namespace

int RunTally(platform::Env& env, const RunOptions& options) {
  // The check's line goes past a held console; a check whose console is
  // not held (a test's) prints it there.
  platform::Env& check_out = options.held != nullptr ? options.held->inner() : env;
  try {
    std::string check_line;
    int check_status = kCheckOk;
    Run(env, options, &check_line, &check_status);
    if (!options.check) return 0;
    check_out.WriteLine(check_line);
    return check_status;
  } catch (const common::Fatal& fatal) {
    if (options.check) {
      check_out.WriteLine(UnknownLine(fatal.message));
      env.WriteError("tally: " + (fatal.detail.empty() ? fatal.message : fatal.detail));
      return kCheckUnknown;
    }
    if (options.held != nullptr) options.held->Release();
    env.WriteLine("");
    env.WriteLine(fatal.message + "\a");
    env.WriteError("tally: " + (fatal.detail.empty() ? fatal.message : fatal.detail));
    return 1;
  }
}

}  // namespace driver
