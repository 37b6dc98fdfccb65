// The run settings: one finished record made from tally.ctl, the mailer's
// control file (or binkd's), the drive keys and the command line, early in
// the run; the stages after only read it.
#ifndef TALLY_DRIVER_SETTINGS_H_
#define TALLY_DRIVER_SETTINGS_H_

#include <optional>
#include <string>

#include "driver/control_file.h"
#include "driver/outbound_keys.h"
#include "driver/run.h"
#include "fido/address.h"
#include "fido/mailer_ctl.h"
#include "report/cp866.h"
#include "report/link_age.h"

namespace driver {

// Where one report goes. An empty value switches that output off.
struct ReportOutputs {
  std::string file;         // text file
  std::string msg_base;     // directory of a *.msg base
  std::string squish_base;  // Squish base: path and name without extension
};

struct RunSettings {
  std::string mailer_type;  // Mailer, as written
  fido::MailerKind mailer_kind = fido::MailerKind::kTMail;  // when other_mailer is empty
  std::optional<OutboundMailer> other_mailer;                // BSO or binkd
  std::string mailer_ctl;                                    // MailerCtl; empty only for BSO
  ReportOutputs summary;      // ReportSummary, MSGReportSummary, SQReportSummary
  ReportOutputs top_low_ten;  // ReportTen, MSGReportTen, SQReportTen
  std::string own_address_text;  // Address, as written
  fido::FidoAddress own_address;
  std::string origin;  // Origin, "_" replaced by spaces
  fido::MailerPaths mailer;             // from the T-Mail or SF-Mail control file
  outbound::OutboundStyles styles;      // Outbound, AmigaOutbound, LongBoxes (and binkd's)
  // JSONReport, or --json: the JSON report's file, "-" for the console;
  // empty: none (always in a check, and in a dry run without --json).
  std::string json_report;
  int alert_days = 14;                  // AlertDays, or --alert-days: a link this many days old is stale
  report::LinkAlertDays link_alert_days;  // LinkAlertDays ADDRESS N: a link's own threshold
  report::CodePage code_page = report::CodePage::k437;  // CodePage: of the node's text
};

// Takes the settings from `ctl` in their fixed order, ending the run with
// the message of the first one that is missing or wrong.
RunSettings TakeSettings(const ControlFile& ctl);

// Reads tally.ctl (options.ctl_name), maps its drives, applies the command
// line's overrides and reads the mailer's control file or binkd's, with
// their console lines ("Reading CTL file..." ...) and, with --verbose,
// where each file is on the host. Ends the run as the readers do.
RunSettings LoadSettings(platform::Env& env, const RunOptions& options);

}  // namespace driver

#endif  // TALLY_DRIVER_SETTINGS_H_
