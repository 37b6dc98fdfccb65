#include "driver/settings.h"

#include <algorithm>

#include "common/fatal_error.h"
#include "common/text.h"

namespace driver {

RunSettings TakeSettings(const ControlFile& ctl) {
  RunSettings s;
  s.MailerType = ctl.GetCtlVar("Mailer");
  if (s.MailerType.empty()) common::FatalError("Mailer type not specified.");
  const std::string mailer = common::UpperCopy(s.MailerType);
  if (mailer != "T-MAIL" && mailer != "SF-MAIL") common::FatalError("Unsupported mailer type");

  s.MailerCtlName = ctl.GetCtlVar("MailerCtl");
  if (s.MailerCtlName.empty()) common::FatalError("Mailer control file not specified.");

  s.ReportSummary = ctl.GetCtlVar("ReportSummary");
  s.MSGReportSummary = ctl.GetCtlVar("MSGReportSummary");
  s.SQReportSummary = ctl.GetCtlVar("SQReportSummary");
  s.ReportTen = ctl.GetCtlVar("ReportTen");
  s.MSGReportTen = ctl.GetCtlVar("MSGReportTen");
  s.SQReportTen = ctl.GetCtlVar("SQReportTen");

  s.OwnAddressText = ctl.GetCtlVar("Address");
  if (s.OwnAddressText.empty()) common::FatalError("Address variable not specified.");
  if (!fido::ParseAddress(s.OwnAddressText, &s.OwnAddress)) common::FatalError("Error in Address variable.");

  s.OriginText = ctl.GetCtlVar("Origin");
  if (s.OriginText.empty()) common::FatalError("Origin variable not specified.");
  std::replace(s.OriginText.begin(), s.OriginText.end(), '_', ' ');
  return s;
}

}  // namespace driver
