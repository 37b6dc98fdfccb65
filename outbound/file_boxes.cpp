#include "outbound/file_boxes.h"

namespace outbound {

void ScanFileBoxes(platform::Env&, const fido::MailerPaths&, const fido::FidoAddress&, LinkTable&) {}

}  // namespace outbound
