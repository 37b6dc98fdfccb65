#include "driver/settings.h"

#include <algorithm>

#include "common/fatal_error.h"
#include "common/text.h"
#include "driver/options.h"
#include "driver/verbose.h"
#include "fido/binkd_config.h"

namespace driver {

namespace {

// Ends the run with `message`; the detail names tally.ctl and the key.
[[noreturn]] void SettingError(const ControlFile& ctl, std::string_view message, std::string_view what) {
  common::FatalError(message, ctl.Where() + ": " + std::string(what));
}

// The command line's overrides.
void TakeOptions(const RunOptions& options, RunSettings& s) {
  if (options.alert_days) s.alert_days = *options.alert_days;
  // The JSON report goes where --json says, else (except in a dry run)
  // where JSONReport says; a check writes nothing.
  if (options.check) {
    s.json_report.clear();
  } else if (options.json) {
    s.json_report = *options.json;
  } else if (options.dry_run) {
    s.json_report.clear();
  }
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

}  // namespace

RunSettings LoadSettings(platform::Env& env, const RunOptions& options) {
  Verbose verbose(env, options.verbose);
  env.WriteLine("Reading CTL file...");
  ControlFile ctl;
  ctl.LoadCtl(env, options.ctl_name);
  verbose.Say("control file " + ctl.Where());
  env.WriteLine("Parsing CTL file...");
  RunSettings s = TakeSettings(ctl);
  TakeOptions(options, s);
  MapDrives(env, ctl, verbose);
  if (s.other_mailer == OutboundMailer::kBso) return s;
  if (s.other_mailer == OutboundMailer::kBinkd) {
    env.WriteLine("Reading binkd control file " + s.mailer_ctl + "...");
    AddBinkdStyles(fido::ReadBinkdConfig(env, s.mailer_ctl), s.styles);
    verbose.Place("mailer control file", s.mailer_ctl);
    return s;
  }
  env.WriteLine("Reading " + s.mailer_type + " control file " + s.mailer_ctl + "...");
  s.mailer = fido::ReadMailerCtl(env, s.mailer_kind, s.mailer_ctl);
  verbose.Place("mailer control file", s.mailer_ctl);
  verbose.Place("NetMail directory", s.mailer.NetMailDir);
  if (!s.mailer.FileBoxDir.empty()) verbose.Place("file box directory", s.mailer.FileBoxDir);
  return s;
}

RunSettings TakeSettings(const ControlFile& ctl) {
  RunSettings s;
  s.mailer_type = ctl.Value("Mailer");
  if (s.mailer_type.empty()) SettingError(ctl, "Mailer type not specified.", "no Mailer line with a value");
  if (!fido::ParseMailerKind(s.mailer_type, &s.mailer_kind)) {
    OutboundMailer other;
    if (!ParseOutboundMailer(s.mailer_type, &other)) {
      SettingError(ctl, "Unsupported mailer type",
                   "Mailer " + s.mailer_type + " is none of T-Mail, SF-Mail, BSO and binkd");
    }
    s.other_mailer = other;
  }

  // BSO has no control file of its own: its outbounds are all in tally.ctl.
  if (s.other_mailer != OutboundMailer::kBso) s.mailer_ctl = ctl.Value("MailerCtl");
  if (s.mailer_ctl.empty() && s.other_mailer != OutboundMailer::kBso) {
    SettingError(ctl, "Mailer control file not specified.", "no MailerCtl line with a value");
  }

  s.summary = {ctl.Value("ReportSummary"), ctl.Value("MSGReportSummary"), ctl.Value("SQReportSummary")};
  s.top_low_ten = {ctl.Value("ReportTen"), ctl.Value("MSGReportTen"), ctl.Value("SQReportTen")};

  s.own_address_text = ctl.Value("Address");
  if (s.own_address_text.empty()) SettingError(ctl, "Address variable not specified.", "no Address line with a value");
  if (!fido::ParseAddress(s.own_address_text, &s.own_address)) {
    SettingError(ctl, "Error in Address variable.",
                 "Address " + s.own_address_text + " is not zone:net/node.point with numbers 0 to 65535");
  }

  s.origin = ctl.Value("Origin");
  if (s.origin.empty()) SettingError(ctl, "Origin variable not specified.", "no Origin line with a value");
  std::replace(s.origin.begin(), s.origin.end(), '_', ' ');

  s.styles = TakeOutboundKeys(ctl);

  s.json_report = ctl.Value("JSONReport");
  const std::string alert_days = ctl.Value("AlertDays");
  if (!alert_days.empty() && !ParseAlertDays(alert_days, &s.alert_days)) {
    SettingError(ctl, "Error in AlertDays variable.", "AlertDays " + alert_days + " is not a number of days 1 to 9999");
  }
  for (const CtlEntry* entry : ctl.All("LinkAlertDays")) {
    fido::FidoAddress address;
    int days = 0;
    // A node may be written without its point 0.
    const std::string& text = entry->words[0];
    const bool parsed = fido::ParseAddress(text, &address) ||
                        (text.find('.') == std::string::npos && fido::ParseAddress(text + ".0", &address));
    if (entry->words.size() != 2 || !parsed ||
        !ParseAlertDays(entry->words[1], &days)) {
      SettingError(ctl, "Error in LinkAlertDays variable.",
                   "line " + std::to_string(entry->line) +
                       " is not LinkAlertDays zone:net/node.point and a number of days 1 to 9999");
    }
    s.link_alert_days[address] = days;
  }
  const std::string code_page = ctl.Value("CodePage");
  if (!code_page.empty() && !report::ParseCodePage(code_page, &s.code_page)) {
    SettingError(ctl, "Error in CodePage variable.", "CodePage " + code_page + " is neither 437 nor 866");
  }
  return s;
}

}  // namespace driver
