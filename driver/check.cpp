#include "driver/check.h"

namespace driver {

namespace {

constexpr std::size_t kNamedStaleLinks = 5;

// "1 orphan bundle", "2 orphan bundles".
std::string Count(std::size_t n, std::string_view thing) {
  return std::to_string(n) + " " + std::string(thing) + (n == 1 ? "" : "s");
}

// The address without a point of 0, as operators write a node.
std::string ShortAddress(std::string address) {
  if (address.ends_with(".0")) address.resize(address.size() - 2);
  return address;
}

// A number of days as performance data take an age: in seconds.
std::string Seconds(int days) { return std::to_string(static_cast<std::int64_t>(days) * 86400) + "s"; }

}  // namespace

int CheckStatus(const CheckFigures& figures) {
  // Every stale link counts, whatever order the list is in.
  for (const report::StaleLink& link : figures.stale) {
    const int days = link.alert_days != 0 ? link.alert_days : figures.alert_days;
    if (link.age_days >= 2 * days) return kCheckCritical;
  }
  if (!figures.stale.empty() || !figures.growing.empty() || figures.orphan_bundles != 0 ||
      figures.missing_attachments != 0 || figures.unreadable_messages != 0 || !figures.stale_busy.empty() ||
      !figures.expired_holds.empty() || figures.lint != 0) {
    return kCheckWarning;
  }
  return kCheckOk;
}

std::string CheckLine(const CheckFigures& figures) {
  static constexpr const char* kWords[] = {"OK", "WARNING", "CRITICAL"};
  std::string problems;
  const auto add = [&problems](const std::string& text) { problems += (problems.empty() ? "" : ", ") + text; };
  if (!figures.stale.empty()) {
    std::string links;
    for (std::size_t i = 0; i < figures.stale.size() && i < kNamedStaleLinks; ++i) {
      const report::StaleLink& s = figures.stale[i];
      links += (i == 0 ? "" : ", ") + ShortAddress(s.address) + " " + std::to_string(s.age_days) + "d " +
               std::string(report::StaleKind(s));
    }
    if (figures.stale.size() > kNamedStaleLinks) links += ", ...";
    add(Count(figures.stale.size(), "stale link") + " (" + links + ")");
  }
  if (!figures.growing.empty()) {
    std::string links;
    for (std::size_t i = 0; i < figures.growing.size() && i < kNamedStaleLinks; ++i) {
      links += (i == 0 ? "" : ", ") + ShortAddress(figures.growing[i]);
    }
    if (figures.growing.size() > kNamedStaleLinks) links += ", ...";
    add(Count(figures.growing.size(), "link") + " growing for " + std::to_string(figures.growing_runs) + " runs (" +
        links + ")");
  }
  if (figures.orphan_bundles != 0) add(Count(figures.orphan_bundles, "orphan bundle"));
  if (figures.missing_attachments != 0) add(Count(figures.missing_attachments, "missing attachment"));
  if (figures.unreadable_messages != 0) add(Count(figures.unreadable_messages, "unreadable message"));
  // A count and at most five links named, as `text_of` writes them.
  const auto named = [&add](std::size_t n, std::string_view what, const auto& text_of) {
    if (n == 0) return;
    std::string text;
    for (std::size_t i = 0; i < n && i < kNamedStaleLinks; ++i) text += (i == 0 ? "" : ", ") + text_of(i);
    if (n > kNamedStaleLinks) text += ", ...";
    add(Count(n, what) + " (" + text + ")");
  };
  named(figures.stale_busy.size(), "stale busy flag", [&figures](std::size_t i) {
    return ShortAddress(figures.stale_busy[i].first) + " " + std::to_string(figures.stale_busy[i].second) + "h";
  });
  named(figures.expired_holds.size(), "expired hold",
        [&figures](std::size_t i) { return ShortAddress(figures.expired_holds[i]); });
  if (figures.lint != 0) add(Count(figures.lint, "outbound lint finding"));
  if (problems.empty()) problems = Count(figures.links, "link") + ", " + std::to_string(figures.total) + " bytes waiting";
  return std::string("TALLY ") + kWords[CheckStatus(figures)] + " - " + problems +
         " | total=" + std::to_string(figures.total) + "B links=" + std::to_string(figures.links) +
         " oldest=" + Seconds(figures.oldest_days) + ";" + Seconds(figures.alert_days) + ";" +
         Seconds(2 * figures.alert_days) + ";0;";
}

std::string UnknownLine(std::string_view message) { return "TALLY UNKNOWN - " + std::string(message); }

}  // namespace driver
