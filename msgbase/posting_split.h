// Splits a posting whose text is too long for some tossers and readers
// (many cut or refuse messages past 64 KiB) into parts at line
// boundaries. Every part repeats the report's header lines first (and,
// when asked, its closing lines last) and numbers itself in the subject:
// "OutBound tally #1 (2/3)". A posting within the limit stays as it is.
#ifndef TALLY_MSGBASE_POSTING_SPLIT_H_
#define TALLY_MSGBASE_POSTING_SPLIT_H_

#include <cstddef>
#include <vector>

#include "fido/stored_msg.h"
#include "msgbase/message_body.h"

namespace msgbase {

// Text bytes a part may hold: its lines, each counted with one line end.
inline constexpr std::size_t kPartTextLimit = 60 * 1024;

struct PostingPart {
  fido::MsgHeader header;
  MessageBody body;
};

// The text size of `body`: every line and one line end after each.
std::size_t BodyTextSize(const MessageBody& body);

// The parts of the posting of `header` and `body`: one, unchanged, when
// the text is at most `limit` bytes. Otherwise the first `head_lines`
// lines start and the last `tail_lines` lines end every part, and the
// lines between them are shared out in order, as many to a part as fit
// (at least one each, so a part may pass the limit only when a single line
// and the repeated lines do). The subject of part k of n ends in
// " (k/n)", the subject cut so that the whole stays within 72 characters.
std::vector<PostingPart> SplitPosting(const fido::MsgHeader& header, const MessageBody& body,
                                      std::size_t head_lines, std::size_t tail_lines = 0,
                                      std::size_t limit = kPartTextLimit);

}  // namespace msgbase

#endif  // TALLY_MSGBASE_POSTING_SPLIT_H_
