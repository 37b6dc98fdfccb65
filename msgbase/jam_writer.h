// Posts a report into a JAM base ("<base>.jhr", ".jdt", ".jdx", ".jlr"),
// creating the base when it does not exist. An existing base is updated
// under the lock that JAM programs take before they change a base (a
// write lock on byte 0 of the header file, which is also the lock that
// Env::OpenExclusive takes); a new base is made under temporary names
// ("<base>.jhr.tmp", ...) that the same lock on the temporary header file
// guards, and put in place by renames that never replace, the header file
// last. A posting that fails leaves every file exactly as it was; the
// writes are ordered so that a process that dies between any two of them
// leaves every earlier message readable and a base that the next posting
// takes; the signals that end a run are held meanwhile.
#ifndef TALLY_MSGBASE_JAM_WRITER_H_
#define TALLY_MSGBASE_JAM_WRITER_H_

#include <cstdint>
#include <string_view>

#include "fido/stored_msg.h"
#include "msgbase/jam_message.h"
#include "msgbase/message_body.h"
#include "msgbase/posting_header.h"
#include "platform/env.h"

namespace msgbase {

// Posts the lines of `body` as a new message, numbered one past the last
// index record, into the base at `base_path` (no extension); the MSGID
// serial of `msg_id` advances even on failure. On failure the base is
// unchanged and the status says why, naming the file: kLocked when another
// program holds the base, "damaged base [<check>]" (see PlanJamPosting)
// when it does not fit the format, or the failed call's status. The one
// exception is a failed close of the header file, reported after the lock
// is gone: the message then stays in the base.
platform::Status PostToJamBase(platform::Env& env, std::string_view base_path, const fido::MsgHeader& header,
                               const MessageBody& body, MsgId& msg_id, const JamPostOptions& options = {});

// Where a posting into an existing base puts its message.
struct JamPlan {
  JamBaseHeader base;          // as read
  std::uint32_t msg_num = 0;   // the new message's number
  std::uint64_t header_offset = 0;  // of the new message header: the header file's end
  std::uint64_t index_offset = 0;   // of its index record: the index file's end
  std::uint64_t text_offset = 0;    // of its text: the text file's end
};

// Reads what a posting needs from an existing base and checks it before
// anything is written. A base that does not fit gives kError with
// "damaged base [<check>]: <what was found>", the check being one of:
// "header size" (under 1024 bytes), "signature", "index size" (not a
// multiple of 8), "message numbers" (no number left for one more message),
// "active count" (more active messages than index records), "last header"
// (the last index record does not lead to a message header of its
// number, or that message's text passes the text file's end), "file size" (a file would pass 4 GiB with the new message).
platform::Status PlanJamPosting(platform::File& jhr, std::uint64_t jhr_size, platform::File& jdx,
                                std::uint64_t jdx_size, std::uint64_t jdt_size, std::uint64_t header_bytes,
                                std::uint64_t text_bytes, JamPlan* plan);

}  // namespace msgbase

#endif  // TALLY_MSGBASE_JAM_WRITER_H_
