#include "driver/control_file.h"

#include <algorithm>
#include <memory>

#include "common/fatal_error.h"
#include "common/line_reader.h"
#include "common/text.h"

namespace driver {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsControl(char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }

CtlEntry Tokenize(const std::string& line, int number) {
  CtlEntry entry;
  entry.line = number;
  std::size_t i = std::min(line.find_first_of(" \t"), line.size());
  entry.key = line.substr(0, i);
  entry.bare = i == line.size();
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size() || line[i] == ';') break;
    if (line[i] == '"') {
      // A value in double quotes may hold spaces, tabs and ";"; it ends at
      // the closing quote, or at the end of the line.
      const std::size_t close = std::min(line.find('"', i + 1), line.size());
      entry.words.push_back(line.substr(i + 1, close - i - 1));
      i = std::min(close + 1, line.size());
      continue;
    }
    const std::size_t end = std::min(line.find_first_of(" \t;", i), line.size());
    entry.words.push_back(line.substr(i, end - i));
    i = end;
  }
  return entry;
}

}  // namespace

std::vector<CtlEntry> TokenizeCtl(std::string_view text) {
  std::vector<CtlEntry> entries;
  // A UTF-8 byte-order mark, as some editors write it, is no part of the
  // first key.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  common::LineReader reader(text, std::string::npos);
  std::string line;
  int number = 0;
  while (reader.Next(&line)) {
    ++number;
    if (line.empty() || std::string_view("#%'/;").find(line[0]) != std::string_view::npos) continue;
    entries.push_back(Tokenize(line, number));
  }
  return entries;
}

void ControlFile::LoadCtl(platform::Env& env, std::string_view name) {
  std::unique_ptr<platform::File> file;
  platform::Status s = env.OpenRead(name, &file);
  if (!s.ok()) common::FatalError("Configuration file not found!", common::PathDetail(name, s.message));
  std::string text;
  s = platform::ReadAll(*file, &text);
  if (!s.ok()) common::FatalError("Error reading configuration file", common::PathDetail(name, s.message));
  file->Close();
  Parse(text, common::PathDetail(name, env.HostPathText(name)));
  text_ = std::move(text);
}

void ControlFile::Parse(std::string_view text, std::string_view where) {
  entries_ = TokenizeCtl(text);
  where_ = where;
}

std::string ControlFile::Value(std::string_view key) const {
  std::string value;
  for (const CtlEntry& entry : entries_) {
    if (entry.bare || !common::EqualsIgnoreCase(entry.key, key)) continue;
    value = entry.words.empty() ? std::string() : entry.words.front();
  }
  if (const auto bad = std::find_if(value.begin(), value.end(), IsControl); bad != value.end()) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(*bad);
    common::FatalError(
        "Error in tally.ctl: the value of " + std::string(key) + " holds a control character.",
        where_ + ": the value of " + std::string(key) + " holds the byte 0x" + kHex[byte >> 4] + kHex[byte & 15]);
  }
  return value;
}

std::vector<const CtlEntry*> ControlFile::All(std::string_view key) const {
  std::vector<const CtlEntry*> found;
  for (const CtlEntry& entry : entries_) {
    if (!entry.words.empty() && common::EqualsIgnoreCase(entry.key, key)) found.push_back(&entry);
  }
  return found;
}

}  // namespace driver
