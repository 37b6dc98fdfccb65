// What every posted report carries besides its text: the header values
// (sender, receiver, subject, addresses, attributes), a MSGID kludge line
// (FTS-0009) whose serial is taken once per run from the clock and then
// counts up by one per posted message, the FTS-0001 date text and the DOS
// date/time stamp of the moment of writing.
#ifndef TALLY_MSGBASE_POSTING_HEADER_H_
#define TALLY_MSGBASE_POSTING_HEADER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fido/address.h"
#include "fido/stored_msg.h"
#include "platform/env.h"

namespace msgbase {

enum class BaseKind { kMsg, kSquish };

// Where the serials that earlier runs on this machine used are kept, so
// that no run uses a serial again.
class SerialStore {
 public:
  virtual ~SerialStore() = default;
  // Reserves `count` serials for this run and returns the first: under the
  // store's lock, reads the last serial used, takes FirstSerial(`wanted`,
  // that one) and records the reserved block's last serial as used. Never
  // fails: a store that cannot be read counts as empty, and one that
  // cannot be written stays as it was.
  virtual std::uint32_t Reserve(std::uint32_t wanted, std::uint32_t count) = 0;
};

// Serials a run reserves at once: one per posting, two reports into two
// kinds of base.
inline constexpr std::uint32_t kSerialsPerRun = 4;

// The first serial of `count` for a run whose clock gives `wanted`, when
// earlier runs used serials up to `last_used`: the larger of `wanted` and
// the serial after `last_used`, whatever the step of the clock, so that
// no serial in the store is used again. The serials after FFFFFFFF hex
// are 0, 1, ...
std::uint32_t FirstSerial(std::uint32_t wanted, std::optional<std::uint32_t> last_used, std::uint32_t count);

// The MSGID serial of a run.
class MsgId {
 public:
  // Sets the serial from the local time `now` (twentieths of a second
  // since the start of a three-year cycle) and keeps `address_text` for
  // every MSGID line of the run. With a `store` (which must outlive this
  // object's use), the first line of the run reserves its serials there,
  // so that they differ from every earlier run's; a run that posts nothing
  // leaves the store alone.
  void InitMsgId(std::string_view address_text, const platform::LocalTime& now, SerialStore* store = nullptr);

  // "\x01MSGID: " + address text + " " + 8 lower-case hex digits of the
  // serial; then the serial grows by one. No line end.
  std::string NextMsgIdLine();

  std::uint32_t serial() const { return serial_; }

 private:
  std::uint32_t serial_ = 0;
  std::string address_;
  SerialStore* store_ = nullptr;
  std::uint32_t reserved_ = 0;  // serials left of the block reserved in the store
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
