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

}  // namespace

void ControlFile::LoadCtl(platform::Env& env, std::string_view name) {
  std::unique_ptr<platform::File> file;
  platform::Status s = env.OpenRead(name, &file);
  if (!s.ok()) common::FatalError("Configuration file not found!", common::PathDetail(name, s.message));
  std::string text;
  s = platform::ReadAll(*file, &text);
  if (!s.ok()) common::FatalError("Error reading configuration file", common::PathDetail(name, s.message));
  file->Close();
  where_ = common::PathDetail(name, env.HostPathText(name));
  Parse(text);
}

void ControlFile::Parse(std::string_view text) {
  lines_.clear();
  // A line is kept whole: a host path may be far longer than 255 bytes.
  common::LineReader reader(text, std::string::npos);
  std::string line;
  while (reader.Next(&line)) {
    if (line.empty() || std::string_view("#%'/;").find(line[0]) != std::string_view::npos) continue;
    lines_.push_back(line);
  }
}

std::string ControlFile::GetCtlVar(std::string_view key) const {
  const std::string upper_key = common::UpperCopy(key);
  std::string value;
  for (const std::string& line : lines_) {
    // The key, then a space or a tab: a tab is a typing variant of the
    // space that separates key and value.
    if (line.size() <= key.size() || !IsBlank(line[key.size()])) continue;
    if (common::UpperCopy(line.substr(0, key.size())) != upper_key) continue;
    std::size_t i = key.size();
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t end = line.find_first_of(" \t;", i);
    value = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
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

}  // namespace driver
