#include "driver/control_file.h"

#include <memory>

#include "common/fatal_error.h"
#include "common/line_reader.h"
#include "common/text.h"

namespace driver {

void ControlFile::LoadCtl(platform::Env& env, std::string_view name) {
  std::unique_ptr<platform::File> file;
  if (!env.OpenRead(name, &file).ok()) common::FatalError("Configuration file not found!");
  std::string text;
  if (!platform::ReadAll(*file, &text).ok()) common::FatalError("Error reading configuration file");
  file->Close();
  Parse(text);
}

void ControlFile::Parse(std::string_view text) {
  lines_.clear();
  common::LineReader reader(text);
  std::string line;
  while (reader.Next(&line)) {
    if (line.empty() || std::string_view("#%'/;").find(line[0]) != std::string_view::npos) continue;
    lines_.push_back(line);
  }
}

std::string ControlFile::GetCtlVar(std::string_view key) const {
  const std::string pattern = common::UpperCopy(std::string(key) + " ");
  std::string value;
  for (const std::string& line : lines_) {
    if (common::UpperCopy(line.substr(0, pattern.size())) != pattern) continue;
    std::size_t i = pattern.size();
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t end = line.find_first_of(" ;", i);
    value = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
  }
  return value;
}

}  // namespace driver
