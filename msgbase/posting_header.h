// What every posted report carries besides its text: the header values
// (sender, receiver, subject, addresses, attributes), a MSGID kludge line
// (FTS-0009) whose serial is taken once per run from the clock and then
// counts up by one per posted message, the FTS-0001 date text and the DOS
// date/time stamp of the moment of writing.
#ifndef TALLY_MSGBASE_POSTING_HEADER_H_
#define TALLY_MSGBASE_POSTING_HEADER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "fido/address.h"
#include "fido/stored_msg.h"
#include "platform/env.h"

namespace msgbase {

enum class BaseKind { kMsg, kSquish };

// The MSGID serial of a run.
class MsgId {
 public:
  // Sets the serial from the local time `now` (twentieths of a second
  // since the start of a three-year cycle) and keeps `address_text` for
  // every MSGID line of the run.
  void InitMsgId(std::string_view address_text, const platform::LocalTime& now);

  // "\x01MSGID: " + address text + " " + 8 lower-case hex digits of the
  // serial; then the serial grows by one. No line end.
  std::string NextMsgIdLine();

  std::uint32_t serial() const { return serial_; }

 private:
  std::uint32_t serial_ = 0;
  std::string address_;
};

// The serial for the local time `now`.
std::uint32_t MsgIdSerialAt(const platform::LocalTime& now);

// "dd Mmm yy  hh:mm:ss", always 19 characters.
std::string FtsDateText(const platform::LocalTime& now);

struct DosStamp {
  std::uint16_t Date = 0;  // (year - 1980) * 512 + month * 32 + day
  std::uint16_t Time = 0;  // hour * 2048 + minute * 32 + second / 2
};
DosStamp StampNow(const platform::LocalTime& now);

// Fills `header` for posting report 1 (summary) or 2 (top ten and low ten)
// into a base of `kind`, from the node's own address.
void PreparePostingHeader(int report_number, BaseKind kind, const fido::FidoAddress& own,
                          fido::MsgHeader* header);

}  // namespace msgbase

#endif  // TALLY_MSGBASE_POSTING_HEADER_H_
