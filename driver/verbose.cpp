#include "driver/verbose.h"

#include "common/fatal_error.h"
#include "common/text.h"

namespace driver {

void Verbose::Say(std::string_view text) {
  if (on_) env_.WriteError("tally: " + std::string(text));
}

void Verbose::Drive(char letter) {
  letter = common::UpperAsciiChar(letter);
  mapped_.push_back(letter);
  const std::string drive = std::string(1, letter) + ":";
  if (on_) Say("drive " + drive + " -> " + env_.HostPathText(drive + "\\"));
}

void Verbose::Place(std::string_view what, std::string_view path) {
  if (!on_) return;
  const char letter = path.size() >= 2 && path[1] == ':' ? common::UpperAsciiChar(path[0]) : '\0';
  if (letter >= 'A' && letter <= 'Z' && mapped_.find(letter) == std::string::npos) {
    Say(std::string(what) + " " + std::string(path) + ": drive " + letter + ": is not mapped");
    return;
  }
  Say(std::string(what) + " " + common::PathDetail(path, env_.HostPathText(path)));
}

}  // namespace driver
