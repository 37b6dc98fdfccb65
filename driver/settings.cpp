#include "driver/settings.h"

#include <algorithm>

#include "common/fatal_error.h"
#include "common/text.h"
#include "driver/ctl_keys.h"
#include "driver/options.h"
#include "driver/verbose.h"
#include "fido/binkd_config.h"
#include "fido/fidoconfig.h"

namespace driver {

namespace {

// Ends the run with `message`; the detail names tally.ctl and the key.
[[noreturn]] void SettingError(const ControlFile& ctl, std::string_view message, std::string_view what) {
  common::FatalError(message, ctl.Where() + ": " + std::string(what));
}

// The node's address; a node written without a point ("2:5020/1",
// "2:5020/1@fidonet") is point 0.
bool ParseOwnAddress(const std::string& text, fido::FidoAddress* address) {
  if (fido::ParseAddress(text, address)) return true;
  const std::size_t at = std::min(text.find('@'), text.size());
  if (text.substr(0, at).find('.') != std::string::npos) return false;
  return fido::ParseAddress(text.substr(0, at) + ".0" + text.substr(at), address);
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

// AgeBuckets: one to five rising numbers of days 1 to 9999, each with a
// "d" after it ("7d"), then "older" for what is older than the last.
bool ParseAgeBuckets(const std::vector<std::string>& words, report::AgeBuckets* buckets) {
  if (words.size() < 2 || words.size() > report::kMaxAgeBucketBounds + 1) return false;
  if (!common::EqualsIgnoreCase(words.back(), "older")) return false;
  report::AgeBuckets bounds;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    const std::string& w = words[i];
    int days = 0;
    if (w.size() < 2 || (w.back() != 'd' && w.back() != 'D')) return false;
    if (!ParseCount(std::string_view(w).substr(0, w.size() - 1), 1, 9999, &days)) return false;
    if (!bounds.empty() && days <= bounds.back()) return false;
    bounds.push_back(days);
  }
  *buckets = std::move(bounds);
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
  // So do the status page and the metrics.
  const auto take = [&](const std::optional<std::string>& option, std::string& target) {
    if (options.check) {
      target.clear();
    } else if (option) {
      target = *option;
    } else if (options.dry_run) {
      target.clear();
    }
  };
  take(options.json, s.json_report);
  take(options.html, s.html_report);
  take(options.prometheus, s.prometheus_file);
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

// Reads husky's fidoconfig (MailerCtl, else the file the husky tools read)
// for its outbounds and its links' names, pauses and alert days.
void TakeFidoConfig(platform::Env& env, Verbose& verbose, RunSettings& s) {
  if (s.mailer_ctl.empty()) s.mailer_ctl = fido::FindFidoConfig(env);
  if (s.mailer_ctl.empty()) {
    common::FatalError("Mailer control file not specified.",
                       "no MailerCtl line, and no fidoconfig at $FIDOCONFIG, /etc/fido/config or "
                       "/usr/local/etc/fido/config");
  }
  env.WriteLine("Reading husky control file " + s.mailer_ctl + "...");
  fido::FidoConfigOptions options;
  options.os = platform::ThisHostFamily() == platform::HostFamily::kWindows ? "WIN" : "UNIX";
  const fido::FidoConfig config = fido::ReadFidoConfig(env, s.mailer_ctl, options);
  verbose.Place("mailer control file", s.mailer_ctl);
  AddFidoConfigStyles(config, s.styles);
  for (const fido::FidoLink& link : config.links) {
    if (!link.has_aka) continue;
    s.link_names.emplace(link.aka, link.name);
    if (link.echo_paused || link.file_paused) s.paused_links.insert(link.aka);
    // An alert days of the link's own in tally.ctl stays.
    if (link.auto_pause_days != 0) s.link_alert_days.emplace(link.aka, link.auto_pause_days);
  }
  if (verbose.on()) {
    for (const fido::FidoLink& link : config.links) {
      if (link.has_aka) verbose.Say("link " + fido::AddressText(link.aka) + " (" + link.name + ")");
    }
    if (!config.outbound.empty()) verbose.Place("outbound", config.outbound);
    if (!config.file_boxes_dir.empty()) verbose.Place("file box directory", config.file_boxes_dir);
  }
}

}  // namespace

RunSettings LoadSettings(platform::Env& env, const RunOptions& options) {
  Verbose verbose(env, options.verbose);
  env.WriteLine("Reading CTL file...");
  ControlFile ctl;
  ctl.LoadCtl(env, options.ctl_name);
  // Lines that set nothing the operator meant are told on standard error;
  // the console and the run go on as before.
  for (const std::string& warning : LintCtl(ctl.Text(), options.ctl_name)) env.WriteError("tally: " + warning);
  verbose.Say("control file " + ctl.Where());
  env.WriteLine("Parsing CTL file...");
  RunSettings s = TakeSettings(ctl);
  TakeOptions(options, s);
  MapDrives(env, ctl, verbose);
  if (s.other_mailer == OutboundMailer::kBso) return s;
  if (s.other_mailer == OutboundMailer::kHusky) {
    TakeFidoConfig(env, verbose, s);
    return s;
  }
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
                   "Mailer " + s.mailer_type + " is none of T-Mail, SF-Mail, BSO, binkd and husky");
    }
    s.other_mailer = other;
  }

  // BSO has no control file of its own: its outbounds are all in tally.ctl.
  // Without MailerCtl, husky's fidoconfig is looked for where the husky
  // tools look for it.
  if (s.other_mailer != OutboundMailer::kBso) s.mailer_ctl = ctl.Value("MailerCtl");
  if (s.mailer_ctl.empty() && s.other_mailer != OutboundMailer::kBso && s.other_mailer != OutboundMailer::kHusky) {
    SettingError(ctl, "Mailer control file not specified.", "no MailerCtl line with a value");
  }

  s.summary = {ctl.Value("ReportSummary"), ctl.Value("MSGReportSummary"), ctl.Value("SQReportSummary"),
               ctl.Value("JAMReportSummary"), TakePacketTarget(ctl, "PktReportSummary")};
  s.top_low_ten = {ctl.Value("ReportTen"), ctl.Value("MSGReportTen"), ctl.Value("SQReportTen"),
                   ctl.Value("JAMReportTen"), TakePacketTarget(ctl, "PktReportTen")};
  s.ages = {ctl.Value("ReportAges"), ctl.Value("MSGReportAges"), ctl.Value("SQReportAges"),
            ctl.Value("JAMReportAges"), {}};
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
  if (!ParseOwnAddress(s.own_address_text, &s.own_address)) {
    SettingError(ctl, "Error in Address variable.",
                 "Address " + s.own_address_text + " is not zone:net/node.point with numbers 0 to 65535");
  }

  s.origin = ctl.Value("Origin");
  if (s.origin.empty()) SettingError(ctl, "Origin variable not specified.", "no Origin line with a value");
  std::replace(s.origin.begin(), s.origin.end(), '_', ' ');

  s.styles = TakeOutboundKeys(ctl);

  s.json_report = ctl.Value("JSONReport");
  s.html_report = ctl.Value("HTMLReport");
  s.prometheus_file = ctl.Value("PrometheusFile");
  const std::vector<const CtlEntry*> bands = ctl.All("AgeBands");
  if (!bands.empty()) {
    const std::vector<std::string>& words = bands.back()->words;
    std::string written;
    for (const std::string& w : words) written += " " + w;
    bool good = words.size() == s.age_bands.size();
    for (std::size_t i = 0; good && i < words.size(); ++i) {
      good = ParseAlertDays(words[i], &s.age_bands[i]) && (i == 0 || s.age_bands[i] > s.age_bands[i - 1]);
    }
    if (!good) {
      SettingError(ctl, "Error in AgeBands variable.",
                   "AgeBands" + written + " is not four rising numbers of days 1 to 9999");
    }
  }
  const std::vector<const CtlEntry*> buckets = ctl.All("AgeBuckets");
  if (!buckets.empty() && !ParseAgeBuckets(buckets.back()->words, &s.age_buckets)) {
    std::string written;
    for (const std::string& w : buckets.back()->words) written += " " + w;
    SettingError(ctl, "Error in AgeBuckets variable.",
                 "AgeBuckets" + written + " is not 1 to 5 rising days 1d to 9999d followed by older");
  }
  const std::string alert_days = ctl.Value("AlertDays");
  if (!alert_days.empty() && !ParseAlertDays(alert_days, &s.alert_days)) {
    SettingError(ctl, "Error in AlertDays variable.", "AlertDays " + alert_days + " is not a number of days 1 to 9999");
  }
  const std::string busy_hours = ctl.Value("BusyStaleHours");
  if (!busy_hours.empty() && !ParseAlertDays(busy_hours, &s.busy_stale_hours)) {
    SettingError(ctl, "Error in BusyStaleHours variable.",
                 "BusyStaleHours " + busy_hours + " is not a number of hours 1 to 9999");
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
  const std::string high_water = ctl.Value("MsgHighWater");
  if (common::EqualsIgnoreCase(high_water, "Yes")) {
    s.msg_high_water = true;
  } else if (!high_water.empty() && !common::EqualsIgnoreCase(high_water, "No")) {
    SettingError(ctl, "Error in MsgHighWater variable.", "MsgHighWater " + high_water + " is neither Yes nor No");
  }
  s.history = TakeHistorySettings(ctl);
  return s;
}

}  // namespace driver
