#include "outbound/netmail_scan.h"

namespace outbound {

void ScanNetMail(platform::Env&, const std::string&, LinkTable&) {}
void AccountMessage(platform::Env&, fido::MsgHeader&, LinkTable&) {}
bool IsArcMailName(std::string_view) { return false; }

}  // namespace outbound
