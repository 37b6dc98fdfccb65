#include "driver/verbose.h"

#include <algorithm>

#include "common/fatal_error.h"
#include "common/text.h"
#include "fido/address.h"
#include "report/json_report.h"

namespace driver {

namespace {

// `text` with the separators of this host, in place.
void ToHostStyle(std::string& text) {
  const bool on_drive = text.size() >= 2 && text[1] == ':';
  if (platform::ThisHostFamily() == platform::HostFamily::kWindows || on_drive) return;
  std::replace(text.begin(), text.end(), '\\', '/');
}

}  // namespace

std::string HostStyle(std::string_view path) {
  std::string text(path);
  ToHostStyle(text);
  return text;
}

results::Health HostStyle(const results::Health& health) {
  // What the scans gathered for the passes after them (the named files by
  // directory, tens of thousands on a hub; the names in another letter
  // case, which the lint reports) is shown nowhere, and not copied.
  results::Health shown;
  shown.missing_attachments = health.missing_attachments;
  shown.unreadable_messages = health.unreadable_messages;
  shown.passed_over_poll = health.passed_over_poll;
  shown.passed_over_sent = health.passed_over_sent;
  shown.orphan_bundles = health.orphan_bundles;
  shown.missing_outbounds = health.missing_outbounds;
  for (results::MissingAttachment& m : shown.missing_attachments) {
    ToHostStyle(m.host_path);
    ToHostStyle(m.named_in);
  }
  for (results::UnreadableMessage& u : shown.unreadable_messages) ToHostStyle(u.file);
  for (results::OrphanBundle& o : shown.orphan_bundles) ToHostStyle(o.path);
  for (std::string& dir : shown.missing_outbounds) ToHostStyle(dir);
  return shown;
}

void Verbose::Say(std::string_view text) {
  if (on_) env_.WriteError("tally: " + std::string(text));
}

void Verbose::Drive(char letter) {
  letter = common::UpperAsciiChar(letter);
  const std::string drive = std::string(1, letter) + ":";
  if (on_) Say("drive " + drive + " -> " + env_.HostPathText(drive + "\\"));
}

void Verbose::Place(std::string_view what, std::string_view path) {
  if (!on_) return;
  const char letter = path.size() >= 2 && path[1] == ':' ? common::UpperAsciiChar(path[0]) : '\0';
  if (letter >= 'A' && letter <= 'Z' && !env_.DriveReachable(letter)) {
    Say(std::string(what) + " " + std::string(path) + ": drive " + letter + ": is not mapped");
    return;
  }
  Say(std::string(what) + " " + common::PathDetail(path, env_.HostPathText(path)));
}

void Verbose::Health(const results::Health& found, const std::vector<report::StaleLink>& stale, int alert_days,
                     bool netmail_scanned, const std::map<fido::FidoAddress, std::string>& link_names) {
  if (!on_) return;
  const results::Health health = HostStyle(found);
  const auto link_text = [&link_names](const fido::FidoAddress& address, const std::string& text) {
    const auto name = link_names.find(address);
    return name == link_names.end() || name->second.empty() ? text : text + " (" + name->second + ")";
  };
  for (const results::MissingAttachment& m : health.missing_attachments) {
    const std::string where = m.host_path.empty() ? m.word : m.word + " -> " + m.host_path;
    Say("attached file not found: " + where + " (named in " + m.named_in + " for " + link_text(m.link, fido::AddressText(m.link)) +
        ")");
  }
  for (const results::UnreadableMessage& u : health.unreadable_messages) {
    Say("message passed over, unreadable: " + u.file + ": " + u.reason);
  }
  if (netmail_scanned) {
    Say("messages passed over: " + std::to_string(health.passed_over_poll) + " Poll, " +
        std::to_string(health.passed_over_sent) + " Sent");
  }
  for (const std::string& dir : health.missing_outbounds) {
    Say("outbound not there yet, taken as empty: " + dir);
  }
  for (const results::OrphanBundle& o : health.orphan_bundles) {
    Say("orphan bundle (named by nothing waiting): " + o.path + ", " + std::to_string(o.size) + " bytes, " +
        report::IsoDateTime(o.written));
  }
  for (const report::StaleLink& l : stale) {
    Say("stale link " + link_text(l.link, l.address) + ": oldest item of " + report::IsoDate(l.oldest) + ", " +
        std::to_string(l.age_days) + " days (" + (l.alert_days != 0 ? "LinkAlertDays " : "AlertDays ") +
        std::to_string(l.alert_days != 0 ? l.alert_days : alert_days) + "), " +
        std::string(report::StaleKind(l)) + ": " + std::string(results::ItemKindName(l.oldest_kind)) + " (" +
        std::string(results::FlavourName(l.oldest_flavour)) + ")");
  }
}

void Verbose::QueueState(const results::MailerState& state, const std::vector<results::LintFinding>& lint,
                         const std::map<fido::FidoAddress, std::string>& link_names) {
  if (!on_) return;
  const auto link_text = [&link_names](const fido::FidoAddress& address) {
    const std::string text = fido::AddressText(address);
    const auto name = link_names.find(address);
    return name == link_names.end() || name->second.empty() ? text : text + " (" + name->second + ")";
  };
  for (const results::LinkMailerState& link : state.links) {
    for (const results::BusyFlag& flag : link.busy) {
      Say("mailer busy flag " + link_text(link.link) + ": " + flag.path + ", " +
          std::to_string(flag.age_seconds / 3600) + " hours old" +
          (flag.stale ? ", stale (BusyStaleHours " + std::to_string(state.busy_stale_hours) + ")" : ""));
    }
    if (link.hold_until) {
      Say("mailer hold " + link_text(link.link) + ": until " + report::IsoDateTime(link.hold_until_local) +
          (link.hold_expired ? ", passed but still held" : ""));
    }
    if (link.tries) {
      Say("mailer tries " + link_text(link.link) + ": " + std::to_string(link.tries->good) + " good, " +
          std::to_string(link.tries->failed) + " failed" +
          (link.tries->last_error.empty() ? "" : ", last: " + link.tries->last_error));
    }
  }
  for (const results::LintFinding& f : lint) {
    Say("outbound lint " + std::string(results::LintCodeName(f.code)) + ": " + f.path +
        (f.link ? " (" + link_text(*f.link) + ")" : ""));
  }
}

}  // namespace driver
