// Posts a report into a Squish base (data file ".sqd", index ".sqi"),
// creating the base when it does not exist. An existing base is found
// whatever the letter case of its extensions and is updated under the lock
// that the Unix Squish tools take (a write lock on byte 0 of the data
// file); a new base is made with lower-case extensions, under temporary
// names ("<base>.sqd.tmp", "<base>.sqi.tmp") that the same lock guards,
// and put in place by renames that never replace, the data file last. A
// posting that fails leaves both files exactly as they were. The writes
// are ordered so that a process that dies between any two of them leaves
// every earlier message readable through the index and a base that the
// next posting takes; the signals that end a run are held meanwhile.
#ifndef TALLY_MSGBASE_SQUISH_WRITER_H_
#define TALLY_MSGBASE_SQUISH_WRITER_H_

#include <string_view>

#include "fido/stored_msg.h"
#include "msgbase/posting_header.h"
#include "platform/env.h"
#include "msgbase/message_body.h"

namespace msgbase {

// Posts the lines of `body` into the base at `base_path`
// (no extension); the MSGID serial of `msg_id` advances even on failure.
// A run that finds the base missing but another run making it waits for
// that run and posts into its base. An index file without a data file
// belongs to no base: a new base removes it (a symbolic link is removed,
// never followed), as it does temporary files that a dead run left; an
// index with a data file beside it is never removed, and a base that
// another program makes meanwhile takes the message. An empty data file
// holds no message: the base is made anew in it.
// On failure the base is unchanged and the status says why, naming the
// file: kLocked when another program holds the base, "damaged base
// [<check>]" (see PlanSquishPosting) when it does not fit the format, or
// the failed call's status. The one exception is a failed close of the
// data file, reported after the lock is gone: the message then stays in
// the base. `chrs_code_page` other than 0 adds the CHRS kludge (off by
// default, so that a posting's bytes stay as they were).
platform::Status PostToSquishBase(platform::Env& env, std::string_view base_path, const fido::MsgHeader& header,
                                  const MessageBody& body, MsgId& msg_id, int chrs_code_page = 0);

}  // namespace msgbase

#endif  // TALLY_MSGBASE_SQUISH_WRITER_H_
