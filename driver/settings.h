// The run settings: taken from tally.ctl and the mailer's control file,
// set once early in the run and read by the stages after.
#ifndef TALLY_DRIVER_SETTINGS_H_
#define TALLY_DRIVER_SETTINGS_H_

#include <optional>
#include <string>

#include "driver/control_file.h"
#include "driver/outbound_keys.h"
#include "fido/address.h"
#include "fido/mailer_ctl.h"
#include "report/cp866.h"

namespace driver {

// Where one report goes. An empty value switches that output off.
struct ReportOutputs {
  std::string file;         // text file
  std::string msg_base;     // directory of a *.msg base
  std::string squish_base;  // Squish base: path and name without extension
};

struct RunSettings {
  std::string MailerType;  // as written
  fido::MailerKind mailer_kind = fido::MailerKind::kTMail;  // when other_mailer is empty
  std::optional<OutboundMailer> other_mailer;                // BSO or binkd
  std::string MailerCtlName;                                 // empty only for BSO
  ReportOutputs summary;      // ReportSummary, MSGReportSummary, SQReportSummary
  ReportOutputs top_low_ten;  // ReportTen, MSGReportTen, SQReportTen
  std::string OwnAddressText;
  fido::FidoAddress OwnAddress;
  std::string OriginText;  // "_" replaced by spaces
  fido::MailerPaths Mailer;             // T-Mail and SF-Mail only
  outbound::OutboundStyles styles;      // Outbound, AmigaOutbound, LongBoxes (and binkd's)
  std::string json_report;              // JSONReport: the JSON report's file; empty: none
  int alert_days = 14;                  // AlertDays: a link this many days old is stale
  report::CodePage code_page = report::CodePage::k437;  // CodePage: of the node's text
};

// Takes the settings from `ctl` in their fixed order, ending the run with
// the message of the first one that is missing or wrong.
RunSettings TakeSettings(const ControlFile& ctl);

}  // namespace driver

#endif  // TALLY_DRIVER_SETTINGS_H_
