// The run settings: one finished record made from tally.ctl, the mailer's
// control file (or binkd's), the drive keys and the command line, early in
// the run; the stages after only read it.
#ifndef TALLY_DRIVER_SETTINGS_H_
#define TALLY_DRIVER_SETTINGS_H_

#include <map>
#include <optional>
#include <set>
#include <string>

#include "driver/control_file.h"
#include "driver/outbound_keys.h"
#include "driver/run.h"
#include "fido/address.h"
#include "fido/mailer_ctl.h"
#include "report/ages_report.h"
#include "report/cp866.h"
#include "report/link_age.h"
#include "report/status_input.h"

namespace driver {

// A packet for the node's tosser: the inbound directory it goes into and
// what the message is. An empty directory switches the output off.
struct PacketTarget {
  std::string dir;
  std::string area;  // echo area tag; empty for NetMail
  fido::FidoAddress netmail_to;  // NetMail's destination, when area is empty
};

// Where one report goes. An empty value switches that output off.
struct ReportOutputs {
  std::string file;         // text file
  std::string msg_base;     // directory of a *.msg base
  std::string squish_base;  // Squish base: path and name without extension
  std::string jam_base;     // JAM base: path and name without extension
  PacketTarget packet;      // a packet into the tosser's inbound
};

// History, HistoryDays and GrowingRuns, or --history.
struct HistorySettings {
  std::string file;        // the database; empty: no history
  bool host_file = false;  // file is a host path (--history), not one of tally.ctl's
  int days = 400;          // runs kept, in days; 0 keeps all
  int growing_runs = 0;    // a check warns of a link growing for this many runs; 0: off
};

struct RunSettings {
  std::string mailer_type;  // Mailer, as written
  fido::MailerKind mailer_kind = fido::MailerKind::kTMail;  // when other_mailer is empty
  std::optional<OutboundMailer> other_mailer;                // BSO or binkd
  std::string mailer_ctl;                                    // MailerCtl; empty only for BSO
  ReportOutputs summary;      // ReportSummary, MSGReportSummary, SQReportSummary, JAM..., Pkt...
  ReportOutputs top_low_ten;  // ReportTen, MSGReportTen, SQReportTen, JAMReportTen, PktReportTen
  ReportOutputs ages;         // ReportAges, MSGReportAges, SQReportAges, JAMReportAges (no packet)
  std::string packet_password;  // PktPassword: at most 8 characters; empty: none
  bool chrs = false;            // Chrs Yes: the CHRS kludge in *.msg and Squish postings too
  std::string own_address_text;  // Address, as written
  fido::FidoAddress own_address;
  std::string origin;  // Origin, "_" replaced by spaces
  fido::MailerPaths mailer;             // from the T-Mail or SF-Mail control file
  outbound::OutboundStyles styles;      // Outbound, AmigaOutbound, LongBoxes (and binkd's)
  // JSONReport, or --json: the JSON report's file, "-" for the console;
  // empty: none (always in a check, and in a dry run without --json).
  std::string json_report;
  // HTMLReport, or --html: the status page's file, "-" for the console;
  // empty: none (as for the JSON report).
  std::string html_report;
  // PrometheusFile, or --prometheus: the metrics file, "-" for the console.
  std::string prometheus_file;
  report::AgeBands age_bands = report::kDefaultAgeBands;  // AgeBands: the page's shading, in days
  report::AgeBuckets age_buckets = report::DefaultAgeBuckets();  // AgeBuckets: the ages report's and JSON's
  int alert_days = 14;                  // AlertDays, or --alert-days: a link this many days old is stale
  int busy_stale_hours = 12;  // BusyStaleHours: a busy flag older than this many hours is left over
  // Per-link settings, by address: the links' own alert days (which
  // override alert_days), and from husky's fidoconfig the names of the
  // links and those paused.
  report::LinkAlertDays link_alert_days;
  std::map<fido::FidoAddress, std::string> link_names;
  std::set<fido::FidoAddress> paused_links;
  report::CodePage code_page = report::CodePage::k437;  // CodePage: of the node's text
  bool msg_high_water = false;  // MsgHighWater Yes: *.msg postings never take 1.msg
  HistorySettings history;
};

// Takes the settings from `ctl` in their fixed order, ending the run with
// the message of the first one that is missing or wrong.
RunSettings TakeSettings(const ControlFile& ctl);

// Reads tally.ctl (options.ctl_name), maps its drives, applies the command
// line's overrides and reads the mailer's control file or binkd's, with
// their console lines ("Reading CTL file..." ...) and, with --verbose,
// where each file is on the host. Ends the run as the readers do.
RunSettings LoadSettings(platform::Env& env, const RunOptions& options);

// Reads only the history keys of tally.ctl (`ctl_name`) and maps its
// drives, without a console line: for `tally history`. Ends the run as
// LoadSettings does when a history key is wrong.
HistorySettings LoadHistorySettings(platform::Env& env, std::string_view ctl_name);

}  // namespace driver

#endif  // TALLY_DRIVER_SETTINGS_H_
