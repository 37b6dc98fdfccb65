#include "history/render.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "report/json_report.h"
#include "report/json_writer.h"

namespace history {

namespace {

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

std::string UtcText(std::int64_t time) { return report::UtcIsoDateTime(time); }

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
