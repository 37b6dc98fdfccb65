#include "outbound/long_boxes.h"

#include <array>
#include <string>

#include "common/dos_path.h"
#include "common/text.h"
#include "outbound/box_contents.h"
#include "outbound/file_boxes.h"
#include "outbound/names.h"
#include "outbound/out_files.h"
#include "outbound/style_names.h"

namespace outbound {

namespace {

constexpr std::array<std::string_view, 11> kFlavours = {"H",    "C",     "D",      "I",         "N",     "F",
                                                       "Hold", "Crash", "Direct", "Immediate", "Normal"};

// The flavour of suffix `word`; false when it names none.
bool FlavourOf(std::string_view word, results::Flavour* flavour) {
  for (std::string_view name : kFlavours) {
    if (!common::EqualsIgnoreCase(word, name)) continue;
    switch (common::UpperAsciiChar(name.front())) {
      case 'H':
        *flavour = results::Flavour::kHold;
        break;
      case 'C':
        *flavour = results::Flavour::kCrash;
        break;
      case 'D':
        *flavour = results::Flavour::kDirect;
        break;
      case 'I':
        *flavour = results::Flavour::kImmediate;
        break;
      default:
        *flavour = results::Flavour::kNormal;
    }
    return true;
  }
  return false;
}

}  // namespace

bool ParseLongBoxName(std::string_view name, fido::FidoAddress* address, results::Flavour* flavour) {
  results::Flavour found = results::Flavour::kNormal;
  // A leading domain begins with something other than a digit.
  if (!name.empty() && !common::IsAsciiDigit(name.front())) {
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return false;
    name.remove_prefix(dot + 1);
  }
  // Four numbers, then maybe a flavour.
  std::size_t end = std::string_view::npos;
  for (std::size_t i = 0, from = 0; i < 4; ++i, from = end + 1) {
    end = name.find('.', from);
    if (end == std::string_view::npos) break;
  }
  if (end != std::string_view::npos) {
    if (!FlavourOf(name.substr(end + 1), &found)) return false;
    name = name.substr(0, end);
  }
  if (!ParseDottedAddress(name, address)) return false;
  if (flavour != nullptr) *flavour = found;
  return true;
}

void ScanLongBoxes(platform::Env& env, std::string_view dir, results::LinkTable& table, results::HealthSink& health) {
  ScanBoxDir(env, dir, table, health, {});
}

void ScanBoxDir(platform::Env& env, std::string_view dir, results::LinkTable& table, results::HealthSink& health,
                const BoxDirOptions& options) {
  const std::string prefix = common::WithSeparator(dir);
  constexpr std::uint8_t kMask = kOutFileMask | platform::kAttrDirectory;
  const platform::Status s = platform::ForEachEntry(env, prefix + "*.*", kMask, [&](const platform::DirEntry& entry) {
    fido::FidoAddress address;
    results::Flavour flavour = results::Flavour::kNormal;
    if (!(entry.attributes & platform::kAttrDirectory)) return true;
    if (!ParseLongBoxName(entry.name, &address, &flavour)) {
      if (!(options.short_names && DecodeBoxDirName(entry.name, &address))) return true;
      flavour = IsHoldBoxName(entry.name) ? results::Flavour::kHold : results::Flavour::kNormal;
    }
    const std::string box = prefix + entry.name + "\\";
    if (options.counted != nullptr && !options.counted->insert(DirIdKey(env, box)).second) return true;
    AddBoxSums(table, address, SumBoxContents(env, box, health, address, flavour));
    return true;
  });
  if (!s.ok() && s.code != platform::Code::kNoMatch) ScanError(dir, s);
}

}  // namespace outbound
