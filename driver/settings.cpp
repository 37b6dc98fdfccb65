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

// A whole number from `low` to `high`, digits only.
bool ParseCount(std::string_view text, int low, int high, int* value) {
  if (text.empty() || text.size() > 6) return false;
  int v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  *value = v;
  return true;
}

// PktReportSummary and PktReportTen: "DIR AREA" for an echo area, "DIR
// ADDRESS" for NetMail to ADDRESS.
PacketTarget TakePacketTarget(const ControlFile& ctl, std::string_view key) {
  PacketTarget target;
  target.dir = ctl.Value(key);
  if (target.dir.empty()) return target;
  const std::vector<std::string>& words = ctl.All(key).back()->words;
  if (words.size() != 2) {
    SettingError(ctl, "Error in " + std::string(key) + " variable.",
                 std::string(key) + " " + target.dir + " needs an area tag or a NetMail address after the directory");
  }
  const std::string& what = words[1];
  if (what.find_first_of(":/") != std::string::npos) {
    // A node's address may leave out its point.
    const std::string address = what.find('.') == std::string::npos ? what + ".0" : what;
    if (!fido::ParseAddress(address, &target.netmail_to)) {
      SettingError(ctl, "Error in " + std::string(key) + " variable.",
                   std::string(key) + " " + target.dir + " " + what + ": not zone:net/node.point");
    }
  } else {
    for (const char c : what) {
      if (static_cast<unsigned char>(c) < 33 || c == 127) {
        SettingError(ctl, "Error in " + std::string(key) + " variable.",
                     std::string(key) + ": the area tag holds a control character");
      }
    }
    target.area = what;
  }
  return target;
}

// The command line's overrides.
void TakeOptions(const RunOptions& options, RunSettings& s) {
  if (options.alert_days) s.alert_days = *options.alert_days;
  if (options.history) {
    s.history.file = *options.history;
    s.history.host_file = true;
  }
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

// History, HistoryDays and GrowingRuns.
HistorySettings TakeHistorySettings(const ControlFile& ctl) {
  HistorySettings h;
  h.file = ctl.Value("History");
  const std::string history_days = ctl.Value("HistoryDays");
  if (!history_days.empty() && !ParseCount(history_days, 0, 36500, &h.days)) {
    SettingError(ctl, "Error in HistoryDays variable.",
                 "HistoryDays " + history_days + " is not a number of days 0 to 36500");
  }
  const std::string growing = ctl.Value("GrowingRuns");
  if (!growing.empty() && !ParseCount(growing, 1, 9999, &h.growing_runs)) {
    SettingError(ctl, "Error in GrowingRuns variable.", "GrowingRuns " + growing + " is not a number of runs 1 to 9999");
  }
  return h;
}

HistorySettings LoadHistorySettings(platform::Env& env, std::string_view ctl_name) {
  ControlFile ctl;
  ctl.LoadCtl(env, ctl_name);
  Verbose quiet(env, false);
  MapDrives(env, ctl, quiet);
  return TakeHistorySettings(ctl);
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

  s.summary = {ctl.Value("ReportSummary"), ctl.Value("MSGReportSummary"), ctl.Value("SQReportSummary"),
               ctl.Value("JAMReportSummary"), TakePacketTarget(ctl, "PktReportSummary")};
  s.top_low_ten = {ctl.Value("ReportTen"), ctl.Value("MSGReportTen"), ctl.Value("SQReportTen"),
                   ctl.Value("JAMReportTen"), TakePacketTarget(ctl, "PktReportTen")};
  s.packet_password = ctl.Value("PktPassword");
  if (s.packet_password.size() > 8) {
    SettingError(ctl, "Error in PktPassword variable.", "PktPassword is longer than 8 characters");
  }
  const std::string chrs = common::UpperCopy(ctl.Value("Chrs"));
  if (chrs == "YES") {
    s.chrs = true;
  } else if (!chrs.empty() && chrs != "NO") {
    SettingError(ctl, "Error in Chrs variable.", "Chrs " + ctl.Value("Chrs") + " is neither Yes nor No");
  }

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
  const std::string code_page = ctl.Value("CodePage");
  if (!code_page.empty() && !report::ParseCodePage(code_page, &s.code_page)) {
    SettingError(ctl, "Error in CodePage variable.", "CodePage " + code_page + " is neither 437 nor 866");
  }
  s.history = TakeHistorySettings(ctl);
  return s;
}

}  // namespace driver
