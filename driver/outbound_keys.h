// The tally.ctl keys of the outbounds beyond the T-Mail and SF-Mail ones:
// "Mailer BSO" and "Mailer binkd", and the keys that may stand on as many
// lines as needed, "Outbound PATH [ZONE]", "AmigaOutbound PATH" and
// "LongBoxes PATH".
#ifndef TALLY_DRIVER_OUTBOUND_KEYS_H_
#define TALLY_DRIVER_OUTBOUND_KEYS_H_

#include <string>
#include <string_view>
#include <vector>

#include "driver/control_file.h"
#include "fido/binkd_config.h"
#include "fido/fidoconfig.h"
#include "outbound/other_styles.h"

namespace driver {

// The mailers without a NetMail directory of their own.
enum class OutboundMailer {
  kBso,    // "BSO": only the outbounds that tally.ctl names
  kBinkd,  // "binkd": and those of binkd's configuration (MailerCtl)
  kHusky,  // "husky": and those of husky's fidoconfig (MailerCtl, else where the husky tools look)
};

// The mailer named by `text` ("BSO" or "binkd", ASCII letter case
// ignored); false for any other text.
bool ParseOutboundMailer(std::string_view text, OutboundMailer* mailer);

// The outbounds that the Outbound, AmigaOutbound and LongBoxes lines of
// tally.ctl name. An Outbound line
// without a zone gives default_zone 0 (the zone of the node's own
// address). Ends the run with "Error in Outbound variable." when the zone
// is not a number 1..65535; the detail starts with tally.ctl as the host
// sees it.
outbound::OutboundStyles TakeOutboundKeys(const ControlFile& ctl);

// Adds binkd's domains (as BinkleyTerm-style roots) and its file and brake
// boxes (as long box directories) to `styles`.
void AddBinkdStyles(const fido::BinkdConfig& config, outbound::OutboundStyles& styles);

// Adds what fidoconfig names: its Outbound (the zone of its first Address,
// not there yet taken as empty), FileBoxesDir (long boxes), and each
// link's FileBox (a box of that link, whatever its name; not there yet
// taken as empty). Bundles that SeparateBundles or BundleNameStyle Amiga
// name differently are found through the flow files that name them; the
// temporary and busy-flag directories hold nothing that waits for a link.
void AddFidoConfigStyles(const fido::FidoConfig& config, outbound::OutboundStyles& styles);

// Ends the run with "Outbound variable not specified." when `styles` names
// no outbound.
void CheckOutboundGiven(const outbound::OutboundStyles& styles);

}  // namespace driver

#endif  // TALLY_DRIVER_OUTBOUND_KEYS_H_
