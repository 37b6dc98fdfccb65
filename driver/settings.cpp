#include "driver/settings.h"

#include <algorithm>

#include "common/fatal_error.h"
#include "common/text.h"
#include "driver/options.h"

namespace driver {

namespace {

// Ends the run with `message`; the detail names tally.ctl and the key.
[[noreturn]] void SettingError(const ControlFile& ctl, std::string_view message, std::string_view what) {
  common::FatalError(message, ctl.Where() + ": " + std::string(what));
}

}  // namespace

RunSettings TakeSettings(const ControlFile& ctl) {
  RunSettings s;
  s.MailerType = ctl.Value("Mailer");
  if (s.MailerType.empty()) SettingError(ctl, "Mailer type not specified.", "no Mailer line with a value");
  if (!fido::ParseMailerKind(s.MailerType, &s.mailer_kind)) {
    OutboundMailer other;
    if (!ParseOutboundMailer(s.MailerType, &other)) {
      SettingError(ctl, "Unsupported mailer type",
                   "Mailer " + s.MailerType + " is none of T-Mail, SF-Mail, BSO and binkd");
    }
    s.other_mailer = other;
  }

  // BSO has no control file of its own: its outbounds are all in tally.ctl.
  if (s.other_mailer != OutboundMailer::kBso) s.MailerCtlName = ctl.Value("MailerCtl");
  if (s.MailerCtlName.empty() && s.other_mailer != OutboundMailer::kBso) {
    SettingError(ctl, "Mailer control file not specified.", "no MailerCtl line with a value");
  }

  s.summary = {ctl.Value("ReportSummary"), ctl.Value("MSGReportSummary"), ctl.Value("SQReportSummary")};
  s.top_low_ten = {ctl.Value("ReportTen"), ctl.Value("MSGReportTen"), ctl.Value("SQReportTen")};

  s.OwnAddressText = ctl.Value("Address");
  if (s.OwnAddressText.empty()) SettingError(ctl, "Address variable not specified.", "no Address line with a value");
  if (!fido::ParseAddress(s.OwnAddressText, &s.OwnAddress)) {
    SettingError(ctl, "Error in Address variable.",
                 "Address " + s.OwnAddressText + " is not zone:net/node.point with numbers 0 to 65535");
  }

  s.OriginText = ctl.Value("Origin");
  if (s.OriginText.empty()) SettingError(ctl, "Origin variable not specified.", "no Origin line with a value");
  std::replace(s.OriginText.begin(), s.OriginText.end(), '_', ' ');

  s.styles = TakeOutboundKeys(ctl);

  s.json_report = ctl.Value("JSONReport");
  const std::string alert_days = ctl.Value("AlertDays");
  if (!alert_days.empty() && !ParseAlertDays(alert_days, &s.alert_days)) {
    SettingError(ctl, "Error in AlertDays variable.", "AlertDays " + alert_days + " is not a number of days 1 to 9999");
  }
  const std::string code_page = ctl.Value("CodePage");
  if (!code_page.empty() && !report::ParseCodePage(code_page, &s.code_page)) {
    SettingError(ctl, "Error in CodePage variable.", "CodePage " + code_page + " is neither 437 nor 866");
  }
  return s;
}

}  // namespace driver
