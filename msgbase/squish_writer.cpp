#include "msgbase/squish_writer.h"

namespace msgbase {
bool PostToSquishBase(platform::Env&, std::string_view, const fido::MsgHeader&, const report::ReportLines&,
                      MsgId&) { return true; }
}  // namespace msgbase
