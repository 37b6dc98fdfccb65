#include "driver/outbound_keys.h"

#include <algorithm>

#include "common/fatal_error.h"
#include "common/number.h"
#include "common/text.h"

namespace driver {

bool ParseOutboundMailer(std::string_view text, OutboundMailer* mailer) {
  if (common::EqualsIgnoreCase(text, "BSO")) {
    *mailer = OutboundMailer::kBso;
  } else if (common::EqualsIgnoreCase(text, "binkd")) {
    *mailer = OutboundMailer::kBinkd;
  } else if (common::EqualsIgnoreCase(text, "husky")) {
    *mailer = OutboundMailer::kHusky;
  } else {
    return false;
  }
  return true;
}

outbound::OutboundStyles TakeOutboundKeys(const ControlFile& ctl) {
  outbound::OutboundStyles styles;
  for (const outbound::OutboundStyle& style : outbound::OutboundStyleTable()) {
    if (!style.in_ctl) continue;
    for (const CtlEntry* entry : ctl.All(style.key)) {
      const std::vector<std::string>& words = entry->words;
      outbound::OutboundDir dir{words[0], 0, false, {}};
      if (style.takes_zone && words.size() > 1 &&
          (!common::ParseWord(words[1], &dir.default_zone) || dir.default_zone == 0)) {
        const std::string key(style.key);
        common::FatalError("Error in " + key + " variable.", ctl.Where() + ": " + key + " " + words[0] + " " +
                                                                 words[1] + ": the zone is not a number 1 to 65535");
      }
      styles.Add(style.key, std::move(dir));
    }
  }
  return styles;
}

void AddBinkdStyles(const fido::BinkdConfig& config, outbound::OutboundStyles& styles) {
  // binkd takes a domain's outbound that is not there yet as empty, and so
  // does tally; its boxes it reads as they are named.
  for (const fido::BinkdDomain& domain : config.domains) {
    styles.Add("Outbound", {domain.path, domain.default_zone, true, {}});
    if (config.aso) styles.Add("AmigaOutbound", {domain.path, 0, true, {}});
  }
  for (const std::string& dir : config.box_dirs) {
    const bool short_too = std::find(config.short_box_dirs.begin(), config.short_box_dirs.end(), dir) !=
                           config.short_box_dirs.end();
    styles.Add(short_too ? "FileBoxes" : "LongBoxes", {dir, 0, false, {}});
  }
  for (const fido::BinkdNodeBox& node : config.node_boxes) styles.Add("LinkBoxes", {node.obox, 0, true, node.address});
}

void AddFidoConfigStyles(const fido::FidoConfig& config, outbound::OutboundStyles& styles) {
  if (!config.outbound.empty()) {
    const std::uint16_t zone = config.addresses.empty() ? 0 : config.addresses.front().Zone;
    styles.Add("Outbound", {config.outbound, zone, true, {}});
  }
  if (!config.file_boxes_dir.empty()) styles.Add("LongBoxes", {config.file_boxes_dir, 0, true, {}});
  for (const fido::FidoLink& link : config.links) {
    if (!link.file_box.empty() && link.has_aka) styles.Add("LinkBoxes", {link.file_box, 0, true, link.aka});
  }
}

void CheckOutboundGiven(const outbound::OutboundStyles& styles) {
  if (styles.empty()) common::FatalError("Outbound variable not specified.");
}

}  // namespace driver
