#include "driver/settings.h"

#include <algorithm>

#include "common/fatal_error.h"
#include "common/text.h"

namespace driver {

bool ParseMailerKind(std::string_view text, MailerKind* kind) {
  const std::string mailer = common::UpperCopy(text);
  if (mailer == "T-MAIL") {
    *kind = MailerKind::kTMail;
  } else if (mailer == "SF-MAIL") {
    *kind = MailerKind::kSfMail;
  } else {
    return false;
  }
  return true;
}

RunSettings TakeSettings(const ControlFile& ctl) {
  RunSettings s;
  s.MailerType = ctl.GetCtlVar("Mailer");
  if (s.MailerType.empty()) common::FatalError("Mailer type not specified.");
  if (!ParseMailerKind(s.MailerType, &s.mailer_kind)) common::FatalError("Unsupported mailer type");

  s.MailerCtlName = ctl.GetCtlVar("MailerCtl");
  if (s.MailerCtlName.empty()) common::FatalError("Mailer control file not specified.");

  s.summary = {ctl.GetCtlVar("ReportSummary"), ctl.GetCtlVar("MSGReportSummary"), ctl.GetCtlVar("SQReportSummary")};
  s.top_low_ten = {ctl.GetCtlVar("ReportTen"), ctl.GetCtlVar("MSGReportTen"), ctl.GetCtlVar("SQReportTen")};

  s.OwnAddressText = ctl.GetCtlVar("Address");
  if (s.OwnAddressText.empty()) common::FatalError("Address variable not specified.");
  if (!fido::ParseAddress(s.OwnAddressText, &s.OwnAddress)) common::FatalError("Error in Address variable.");

  s.OriginText = ctl.GetCtlVar("Origin");
  if (s.OriginText.empty()) common::FatalError("Origin variable not specified.");
  std::replace(s.OriginText.begin(), s.OriginText.end(), '_', ' ');
  return s;
}

}  // namespace driver
