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

outbound::OutboundStyles TakeOutboundKeys(const ControlFile& ctl) {
  outbound::OutboundStyles styles;
  for (const CtlEntry* entry : ctl.All("Outbound")) {
    const std::vector<std::string>& words = entry->words;
    outbound::BsoRoot root{words[0], 0};
    if (words.size() > 1 && (!common::ParseWord(words[1], &root.default_zone) || root.default_zone == 0)) {
      common::FatalError("Error in Outbound variable.", ctl.Where() + ": Outbound " + words[0] + " " + words[1] +
                                                            ": the zone is not a number 1 to 65535");
    }
    styles.bso_roots.push_back(std::move(root));
  }
  for (const CtlEntry* entry : ctl.All("AmigaOutbound")) styles.aso_dirs.push_back(entry->words[0]);
  for (const CtlEntry* entry : ctl.All("LongBoxes")) styles.long_box_dirs.push_back(entry->words[0]);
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
