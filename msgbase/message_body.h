// The text of one posting, whatever produced it: its lines in order, each
// without a line end. The message bases add the header, the kludges and the
// line ends that their format wants; they know nothing of how a report
// divides its lines into body and tail.
#ifndef TALLY_MSGBASE_MESSAGE_BODY_H_
#define TALLY_MSGBASE_MESSAGE_BODY_H_

#include <string>
#include <vector>

namespace msgbase {

struct MessageBody {
  std::vector<std::string> lines;
};

}  // namespace msgbase

#endif  // TALLY_MSGBASE_MESSAGE_BODY_H_
