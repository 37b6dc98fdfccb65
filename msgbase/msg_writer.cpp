#include "msgbase/msg_writer.h"

namespace msgbase {
std::uint16_t HighestMsgNumber(platform::Env&, std::string_view) { return 0; }
bool PostToMsgBase(platform::Env&, std::string_view, const fido::MsgHeader&, const report::ReportLines&,
                   MsgId&) { return true; }
}  // namespace msgbase
