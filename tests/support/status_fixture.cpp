#include "tests/support/status_fixture.h"

#include "report/html_report.h"
#include "report/json_report.h"
#include "report/layout.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

namespace {

results::Results Dated(int year, int month, int day) {
  results::Results r;
  r.table.SetToday(results::PackDate(year, month, day));
  r.generated = {year, month, day, 0, 9, 30, 0, 0};
  return r;
}

// `days` before the table's day, as a DOS date (the fixtures stay within
// one year, past the 40th day of it).
std::int32_t DaysBefore(const results::LinkTable& table, int days) {
  const int year = 1980 + (table.Today() >> 9);
  static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = (table.Today() >> 5) & 15;
  int day = (table.Today() & 31) - days;
  while (day < 1) {
    --month;
    day += kMonthDays[month - 1];
  }
  return results::PackDate(year, month, day);
}

void Finish(results::Results& r) { r.grand_total = report::ComputeGrandTotal(r.table); }

}  // namespace

results::Results AllHealthResults() {
  results::Results r = Dated(2026, 11, 30);
  const int ages[] = {0, 6, 7, 14, 21, 28, 40};
  for (int i = 0; i < 7; ++i) {
    results::LinkTotals& link = r.table.FindOrAddLink({2, 5020, static_cast<std::uint16_t>(10 + i), 0});
    link.NetMail = 1000 * (i + 1);
    link.ArcMail = i % 2 == 0 ? 0 : 70'000 * i;
    link.Files = i == 6 ? 5'000'000'000LL : 0;  // beyond 32 bits
    link.OldestDate = DaysBefore(r.table, ages[i]);
    link.Dated = true;
    link.Ages.Add(results::Flavour::kNormal, results::ItemKind::kMessage, link.OldestDate, link.Total());
  }
  // NetMail 3 days old, but a hold file that a flow file names waits for
  // 30 days: the link does not collect.
  results::LinkTotals& holding = r.table.FindOrAddLink({2, 5020, 17, 0});
  holding.NetMail = 500;
  holding.ArcMail = 20'000;
  holding.OldestDate = DaysBefore(r.table, 3);
  holding.Dated = true;
  holding.Ages.Add(results::Flavour::kNormal, results::ItemKind::kMessage, holding.OldestDate, 500);
  holding.Ages.Add(results::Flavour::kHold, results::ItemKind::kFlowListed, DaysBefore(r.table, 30), 20'000);
  holding.Ages.Add(results::Flavour::kCrash, results::ItemKind::kFlowFile, DaysBefore(r.table, 1), 0);
  r.table.FindOrAddLink({2, 5020, 99, 1}).Files = 4096;  // no item counted: no date
  r.health.missing_attachments.push_back({"C:\\FILES\\GONE.ZIP", "/node/files/GONE.ZIP", "C:\\NETMAIL\\7.msg",
                                          {2, 5020, 12, 0}});
  r.health.missing_attachments.push_back({"C:\\FILES\\NODIR\\X.TXT", "", "TOBESENT.$$$", {2, 5020, 99, 1}});
  r.health.unreadable_messages.push_back({"C:\\NETMAIL\\9.msg", "shorter than a message header"});
  platform::LocalTime written;
  written.year = 2026, written.month = 10, written.day = 1, written.hour = 8, written.minute = 15;
  r.health.orphan_bundles.push_back({"C:\\OUT\\0000fffe.mo0", 12345, written});
  r.health.passed_over_poll = 3;
  r.health.passed_over_sent = 2;
  // The mailer's flags: a stale busy flag and a passed hold with tries for
  // a link with mail, a fresh call flag for one without.
  results::LinkMailerState busy;
  busy.link = {2, 5020, 16, 0};
  busy.busy.push_back({"bsy", "out\\139c0010.bsy", written, 86400 * 60, true});
  busy.hold_until = 1790000000;
  busy.hold_until_local = {2026, 9, 21, 1, 16, 13, 20, 0};
  busy.hold_expired = true;
  busy.tries = results::TryRecord{0, 7, "connect: Connection timed out"};
  results::LinkMailerState calling;
  calling.link = {2, 5020, 200, 0};
  calling.busy.push_back({"csy", "out\\139c00c8.csy", written, 60, false});
  r.mailer_state.busy_stale_hours = 12;
  r.mailer_state.links = {busy, calling};
  r.lint.push_back({results::LintCode::kOldEmptyPoll, "out\\139c0010.clo", fido::FidoAddress{2, 5020, 16, 0}});
  r.lint.push_back({results::LintCode::kOrphanBundle, "C:\\OUT\\0000fffe.mo0", std::nullopt});
  Finish(r);
  return r;
}

results::Results HubResults(int links) {
  results::Results r = Dated(2026, 11, 30);
  for (int i = 0; i < links; ++i) {
    results::LinkTotals& link =
        r.table.FindOrAddLink({1, static_cast<std::uint16_t>(1 + i / 100), static_cast<std::uint16_t>(1 + i % 100), 0});
    link.NetMail = (i * 7919) % 50'000;
    link.ArcMail = (i * 104'729) % 3'000'000;
    link.Files = i % 5 == 0 ? (i * 13) % 900'000 : 0;
    link.OldestDate = DaysBefore(r.table, i % 40);
    link.Dated = true;
    link.Ages.Add(results::Flavour::kNormal, results::ItemKind::kMessage, link.OldestDate, link.Total());
  }
  Finish(r);
  return r;
}

results::Results HostileResults() {
  results::Results r = Dated(2026, 11, 30);
  results::LinkTotals& link = r.table.FindOrAddLink({2, 5020, 1, 0});
  link.NetMail = 100;
  link.OldestDate = r.table.Today();
  link.Dated = true;
  link.Ages.Add(results::Flavour::kNormal, results::ItemKind::kMessage, link.OldestDate, link.Total());
  r.health.missing_attachments.push_back(
      {kHostileText, std::string("/node/") + kHostileText, std::string(kHostileText) + ".msg", {2, 5020, 1, 0}});
  r.health.unreadable_messages.push_back({std::string(kHostileText) + ".msg", kHostileText});
  // The mailer's state of the link: a stale busy flag beside a fresh call
  // flag, a hold that has passed, and tries whose last error is markup.
  results::LinkMailerState state;
  state.link = {2, 5020, 1, 0};
  const platform::LocalTime written = {2026, 11, 28, 0, 6, 30, 0, 0};
  state.busy.push_back({"bsy", "out/139c0001.bsy", written, 2 * 86400 + 3 * 3600, true});
  state.busy.push_back({"csy", "out/139c0001.csy", written, 600, false});
  state.hold_until = 1796000000;
  state.hold_until_local = {2026, 11, 29, 0, 2, 33, 20, 0};
  state.hold_expired = true;
  state.tries = results::TryRecord{2, 5, kHostileText};
  r.mailer_state.links = {state};
  r.lint.push_back({results::LintCode::kEmptyBundle, std::string("out/") + kHostileText + ".mo0", std::nullopt});
  r.lint.push_back({results::LintCode::kOldEmptyPoll, "out/139c0001.clo", fido::FidoAddress{2, 5020, 1, 0}});
  Finish(r);
  return r;
}

report::StatusInput StatusOf(const results::Results& r) {
  report::StatusInput in;
  in.results = &r;
  in.utc_offset_minutes = 60;
  in.node = "2:5020/1.0@fidonet";
  in.origin = "Test Node & \"Friends\"";
  in.alert_days = 14;
  return in;
}

void WriteStatusFiles(const results::Results& r, const std::string& dir, const std::string& name) {
  const report::StatusInput status = StatusOf(r);
  report::JsonReportInput json;
  json.table = &r.table;
  json.grand_total = r.grand_total;
  json.health = &r.health;
  json.generated = r.generated;
  json.utc_offset_minutes = status.utc_offset_minutes;
  json.node = status.node;
  json.origin = status.origin;
  json.alert_days = status.alert_days;
  json.mailer_state = &r.mailer_state;
  json.lint = &r.lint;
  WriteHostFile(dir + "/" + name + ".json", report::BuildJsonReport(json));
  WriteHostFile(dir + "/" + name + ".html", report::BuildHtmlReport(status));
}

}  // namespace testing_support
