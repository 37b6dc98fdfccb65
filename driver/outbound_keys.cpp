#include "driver/outbound_keys.h"

#include "common/fatal_error.h"
#include "common/number.h"
#include "common/text.h"

namespace driver {

bool ParseOutboundMailer(std::string_view text, OutboundMailer* mailer) {
  if (common::EqualsIgnoreCase(text, "BSO")) {
    *mailer = OutboundMailer::kBso;
  } else if (common::EqualsIgnoreCase(text, "binkd")) {
    *mailer = OutboundMailer::kBinkd;
  } else {
    return false;
  }
  return true;
}

std::vector<std::vector<std::string>> AllCtlValues(const std::vector<std::string>& lines, std::string_view key) {
  const std::string pattern = common::UpperCopy(std::string(key) + " ");
  std::vector<std::vector<std::string>> values;
  for (const std::string& line : lines) {
    if (common::UpperCopy(line.substr(0, pattern.size())) != pattern) continue;
    std::vector<std::string> words;
    std::size_t i = pattern.size();
    while (true) {
      while (i < line.size() && line[i] == ' ') ++i;
      if (i >= line.size() || line[i] == ';') break;
      const std::size_t end = std::min(line.find_first_of(" ;", i), line.size());
      words.push_back(line.substr(i, end - i));
      i = end;
    }
    if (!words.empty()) values.push_back(std::move(words));
  }
  return values;
}

outbound::OutboundStyles TakeOutboundKeys(const std::vector<std::string>& lines, std::string_view where) {
  outbound::OutboundStyles styles;
  for (const std::vector<std::string>& words : AllCtlValues(lines, "Outbound")) {
    outbound::BsoRoot root{words[0], 0};
    if (words.size() > 1 && (!common::ParseWord(words[1], &root.default_zone) || root.default_zone == 0)) {
      common::FatalError("Error in Outbound variable.", std::string(where) + ": Outbound " + words[0] + " " + words[1] +
                                                            ": the zone is not a number 1 to 65535");
    }
    styles.bso_roots.push_back(std::move(root));
  }
  for (const std::vector<std::string>& words : AllCtlValues(lines, "AmigaOutbound")) {
    styles.aso_dirs.push_back(words[0]);
  }
  for (const std::vector<std::string>& words : AllCtlValues(lines, "LongBoxes")) {
    styles.long_box_dirs.push_back(words[0]);
  }
  return styles;
}

void AddBinkdStyles(const fido::BinkdConfig& config, outbound::OutboundStyles& styles) {
  for (const fido::BinkdDomain& domain : config.domains) {
    styles.bso_roots.push_back({domain.path, domain.default_zone});
  }
  for (const std::string& dir : config.box_dirs) styles.long_box_dirs.push_back(dir);
}

void CheckOutboundGiven(const outbound::OutboundStyles& styles) {
  if (styles.empty()) common::FatalError("Outbound variable not specified.");
}

}  // namespace driver
