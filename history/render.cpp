#include "history/render.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "report/json_writer.h"

namespace history {

namespace {

// Days since 1970-01-01 as a proleptic Gregorian date.
void CivilFromDays(std::int64_t days, std::int64_t* year, int* month, int* day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

std::string Signed(std::int64_t v) { return (v > 0 ? "+" : "") + std::to_string(v); }

void OptionalTime(report::JsonWriter& json, std::string_view name, const std::optional<std::int64_t>& time) {
  json.Key(name);
  if (time) {
    json.String(UtcText(*time));
  } else {
    json.Null();
  }
}

}  // namespace

std::string UtcText(std::int64_t time) {
  std::int64_t days = time / 86400;
  std::int64_t seconds = time % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  std::int64_t year = 0;
  int month = 0;
  int day = 0;
  CivilFromDays(days, &year, &month, &day);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(year), month, day,
                static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text;
}

std::string RenderText(const Table& table) {
  std::string out = table.link.empty() ? "History of node " + table.node + "\n"
                                       : "History of link " + table.link + " at node " + table.node + "\n";
  constexpr std::array<std::string_view, 6> kHeads = {"Run", "NetMail", "ArcMail", "Files", "Total", "Change"};
  std::vector<std::array<std::string, 6>> cells;
  for (const Row& row : table.rows) {
    cells.push_back({row.local_time, std::to_string(row.netmail), std::to_string(row.arcmail),
                     std::to_string(row.files), std::to_string(row.total), row.change ? Signed(*row.change) : ""});
  }
  std::array<std::size_t, 6> width{};
  for (std::size_t c = 0; c < kHeads.size(); ++c) {
    width[c] = kHeads[c].size();
    for (const auto& line : cells) width[c] = std::max(width[c], line[c].size());
  }
  auto put = [&](const auto& line) {
    std::string text;
    for (std::size_t c = 0; c < line.size(); ++c) {
      const std::string_view cell = line[c];
      const std::string pad(width[c] - cell.size(), ' ');
      if (c == 0) {
        text += std::string(cell) + pad;
      } else {
        text += "  " + pad + std::string(cell);
      }
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text + "\n";
  };
  put(kHeads);
  for (const auto& line : cells) put(line);

  if (table.trend) {
    const LinkTrend& t = *table.trend;
    std::string line = "Growing for " + std::to_string(t.growing_runs) + (t.growing_runs == 1 ? " run" : " runs");
    line += t.waiting_since ? "; waiting since " + UtcText(*t.waiting_since) : "; nothing waiting";
    line += t.last_empty ? "; last empty " + UtcText(*t.last_empty) : "; never seen empty";
    out += line + "\n";
  }
  return out;
}

std::string RenderJson(const Table& table) {
  report::JsonWriter json;
  json.BeginObject();
  json.Member("node", table.node);
  json.Key("link");
  if (table.link.empty()) {
    json.Null();
  } else {
    json.String(table.link);
  }
  json.Key("runs");
  json.BeginArray();
  for (const Row& row : table.rows) {
    json.BeginObject();
    json.Member("time", UtcText(row.time));
    json.Member("local_time", row.local_time);
    json.Member("netmail", row.netmail);
    json.Member("arcmail", row.arcmail);
    json.Member("files", row.files);
    json.Member("total", row.total);
    json.Key("change");
    if (row.change) {
      json.Int(*row.change);
    } else {
      json.Null();
    }
    json.EndObject();
  }
  json.EndArray();
  if (table.trend) {
    const LinkTrend& t = *table.trend;
    json.Key("trend");
    json.BeginObject();
    json.Member("total", t.total);
    json.Member("growing_runs", t.growing_runs);
    OptionalTime(json, "waiting_since", t.waiting_since);
    OptionalTime(json, "last_empty", t.last_empty);
    json.EndObject();
  }
  json.EndObject();
  return json.text();
}

}  // namespace history
