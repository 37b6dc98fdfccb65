// The message that a Squish frame carries: the 238-byte message header,
// the control information (the MSGID kludge line, the CHRS kludge when
// asked for, and a NUL) and the report text, each line ended by CR alone.
#ifndef TALLY_MSGBASE_SQUISH_MESSAGE_H_
#define TALLY_MSGBASE_SQUISH_MESSAGE_H_

#include <cstdint>
#include <vector>

#include "fido/stored_msg.h"
#include "msgbase/posting_header.h"
#include "platform/env.h"
#include "msgbase/message_body.h"

namespace msgbase {

struct SquishMessage {
  std::vector<std::uint8_t> bytes;  // TotalLen bytes: header, control info, text
  std::uint32_t ControlLength = 0;  // the MSGID line's length + 1
  std::uint32_t NameHash = 0;       // IndexHash of the MsgTo field
};

// Builds the message for `header` and the lines of `body`,
// dated by the clock of `env`, and takes the next MSGID line from
// `msg_id` (which advances it). `chrs_code_page` other than 0 adds the
// CHRS kludge of that code page after the MSGID. Returns TotalLen, the size
// of the message: 82 bytes or fewer a line, so a summary of many links
// passes 64 KiB.
std::uint32_t BuildSquishMessage(platform::Env& env, const fido::MsgHeader& header,
                                 const MessageBody& body, MsgId& msg_id, SquishMessage* message,
                                 int chrs_code_page = 0);

}  // namespace msgbase

#endif  // TALLY_MSGBASE_SQUISH_MESSAGE_H_
