// Posts a report into a *.msg base: a new file "N.msg" after the highest
// message number, holding the FTS-0001 header, the MSGID line, the report
// lines with CR LF and a closing NUL.
#ifndef TALLY_MSGBASE_MSG_WRITER_H_
#define TALLY_MSGBASE_MSG_WRITER_H_

#include <cstdint>
#include <string_view>

#include "fido/stored_msg.h"
#include "msgbase/posting_header.h"
#include "platform/env.h"
#include "msgbase/message_body.h"

namespace msgbase {

// The greatest message number in `base_dir` (0 when none); names above
// 65535 are ignored, and a listing that fails counts as an empty base.
std::uint16_t HighestMsgNumber(platform::Env& env, std::string_view base_dir);

// Posts the lines of `body` as a new message: written
// whole under a hidden temporary name in `base_dir` (locked, so that runs
// at the same moment take turns), then renamed, without ever replacing, to
// the first free number after the highest one. No other program ever sees
// an empty or partial "N.msg"; the signals that end a run are held while
// the file is written and renamed. Ok when the whole message was written; on
// failure the base is as it was and the status says why, naming the file
// or directory (the MSGID serial has advanced when the header had been
// written). `chrs_code_page` other than 0 adds the CHRS kludge line after
// the MSGID (off by default, so that a posting's bytes stay as they were).
// With `keep_high_water` the number is never 1: tossers that keep their
// high-water mark in "1.msg" would write over a posting there.
platform::Status PostToMsgBase(platform::Env& env, std::string_view base_dir, const fido::MsgHeader& header,
                               const MessageBody& body, MsgId& msg_id, int chrs_code_page = 0,
                               bool keep_high_water = false);

// Writes the 190 bytes of `stored` at the file's position in one write.
platform::Status WriteStoredHeader(platform::File& file, const fido::StoredMsgHeader& stored);

}  // namespace msgbase

#endif  // TALLY_MSGBASE_MSG_WRITER_H_
