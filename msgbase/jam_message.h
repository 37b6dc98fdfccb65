// The message that a posting adds to a JAM base: its header with the
// subfields (addresses, names, subject, MSGID and the CHRS kludge), the
// CRC of the receiver's name for the index, and the text, each line ended
// by CR alone.
#ifndef TALLY_MSGBASE_JAM_MESSAGE_H_
#define TALLY_MSGBASE_JAM_MESSAGE_H_

#include <cstdint>
#include <string>

#include "fido/stored_msg.h"
#include "msgbase/chrs.h"
#include "msgbase/jam_format.h"
#include "msgbase/message_body.h"
#include "msgbase/posting_header.h"
#include "platform/env.h"

namespace msgbase {

// How a JAM posting differs from base to base.
struct JamPostOptions {
  // The code page named by the CHRS kludge; 0: no CHRS kludge.
  int code_page = kDefaultCodePage;
  // The message type bit of the base: kJamTypeEcho, kJamTypeNet or
  // kJamTypeLocal. A NetMail posting also carries the destination address.
  std::uint32_t type = kJamTypeEcho;
};

struct JamMessage {
  JamMessageHeader header;  // MsgNum and TxtOffset are set when posted
  std::string text;
  std::uint32_t user_crc = 0;  // JamCrc of the receiver's name
};

// Seconds from 1970-01-01 00:00 to `t`, taken as it stands (JAM keeps
// local time).
std::uint32_t JamSeconds(const platform::LocalTime& t);

// Builds the message for `header` and the lines of `body`, dated by the
// clock of `env`, with the next MSGID of `msg_id` (which advances it).
void BuildJamMessage(platform::Env& env, const fido::MsgHeader& header, const MessageBody& body, MsgId& msg_id,
                     const JamPostOptions& options, JamMessage* message);

}  // namespace msgbase

#endif  // TALLY_MSGBASE_JAM_MESSAGE_H_
