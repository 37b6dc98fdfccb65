// Posts a report into a Squish base (data file ".sqd", index ".sqi"),
// creating the base when it does not exist. A posting that fails leaves
// both files exactly as they were.
#ifndef TALLY_MSGBASE_SQUISH_WRITER_H_
#define TALLY_MSGBASE_SQUISH_WRITER_H_

#include <string_view>

#include "fido/stored_msg.h"
#include "msgbase/posting_header.h"
#include "platform/env.h"
#include "report/report_lines.h"

namespace msgbase {

// Posts lines 1 to LineCount + 3 of `lines` into the base at `base_path`
// (no extension). True on success; on false the base is unchanged.
bool PostToSquishBase(platform::Env& env, std::string_view base_path, const fido::MsgHeader& header,
                      const report::ReportLines& lines, MsgId& msg_id);

}  // namespace msgbase

#endif  // TALLY_MSGBASE_SQUISH_WRITER_H_
