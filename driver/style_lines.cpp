#include "driver/style_lines.h"

#include "common/fatal_error.h"
#include "common/text.h"
#include "driver/check_config.h"
#include "fido/address.h"

namespace driver {

namespace {

// What a directory of the style `key` is, for people.
std::string WhatItIs(std::string_view key, const outbound::OutboundDir& dir) {
  if (common::EqualsIgnoreCase(key, "Outbound")) {
    return dir.default_zone == 0 ? "outbound" : "outbound (zone " + std::to_string(dir.default_zone) + ")";
  }
  if (common::EqualsIgnoreCase(key, "AmigaOutbound")) return "Amiga outbound";
  if (common::EqualsIgnoreCase(key, "LinkBoxes")) return "file box of " + fido::AddressText(dir.link);
  return "file boxes";
}

// `path` without the separators it ends in, as the scans' messages name it.
std::string_view Trimmed(std::string_view path) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
  return path;
}

}  // namespace

std::string ScanningLine(std::string_view key, const outbound::OutboundDir& dir) {
  std::string what = WhatItIs(key, dir);
  // The zone is for -v; the console names the directory.
  if (what.starts_with("outbound (")) what = "outbound";
  if (what.starts_with("file box of ")) what = "file box";
  return "Scanning " + what + " " + dir.path + "...";
}

void AnnounceStyles(platform::Env& env, Verbose& verbose, const outbound::OutboundStyles& styles) {
  for (const outbound::OutboundStyle& style : outbound::OutboundStyleTable()) {
    for (const outbound::OutboundDir& dir : styles.Dirs(style.key)) {
      env.WriteLine(ScanningLine(style.key, dir));
      verbose.Place(WhatItIs(style.key, dir), dir.path);
      Problems problems;
      CheckScanDir(env, style.key, dir.path, dir.may_be_missing, "Error scanning " + std::string(Trimmed(dir.path)) + ".",
                   &problems);
      if (!problems.empty()) common::FatalError(problems[0].message, problems[0].detail);
    }
  }
}

}  // namespace driver
