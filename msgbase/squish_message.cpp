#include "msgbase/squish_message.h"

#include <string>

#include "common/endian.h"
#include "msgbase/chrs.h"
#include "msgbase/squish_format.h"

namespace msgbase {

namespace {

constexpr std::size_t kNameWidth = 36;
constexpr std::size_t kSubjectWidth = 72;
constexpr std::size_t kFtsDateWidth = 20;
constexpr std::size_t kMsgToOffset = 40;
constexpr int kReplyIds = 9;

void Address(common::ByteWriter& w, const fido::FidoAddress& a) {
  w.U16(a.Zone);
  w.U16(a.Net);
  w.U16(a.Node);
  w.U16(a.Point);
}

}  // namespace

std::uint32_t BuildSquishMessage(platform::Env& env, const fido::MsgHeader& header,
                                 const MessageBody& body, MsgId& msg_id, SquishMessage* message,
                                 int chrs_code_page) {
  // One reading of the clock dates both the stamp and the date text.
  const platform::LocalTime now = env.Now();
  const DosStamp stamp = StampNow(now);

  std::vector<std::uint8_t>& out = message->bytes;
  out.clear();
  common::ByteWriter w(&out);
  w.U32(header.Attribute);
  w.FixedString(header.FromName, kNameWidth);
  w.FixedString(header.ToName, kNameWidth);
  w.FixedString(header.Subject, kSubjectWidth);
  Address(w, header.OrigAddr);
  Address(w, header.DestAddr);
  w.U16(stamp.Date);
  w.U16(stamp.Time);
  w.U32(0);  // DateArrived
  w.U16(0);  // UtcOffset
  w.U32(0);  // MsgReplyTo
  w.Zeros(4 * kReplyIds);
  w.U32(0);  // MsgUid
  w.FixedString(FtsDateText(now), kFtsDateWidth);

  std::string control = msg_id.NextMsgIdLine();
  if (chrs_code_page != 0) control += "\x01" + ChrsKludgeText(chrs_code_page);
  w.Bytes(control);
  w.Zeros(1);
  message->ControlLength = static_cast<std::uint32_t>(control.size() + 1);

  for (const std::string& line : body.lines) {
    w.Bytes(line);
    w.Bytes("\r");
  }

  const std::string_view msg_to(reinterpret_cast<const char*>(out.data() + kMsgToOffset), kNameWidth);
  message->NameHash = IndexHash(msg_to);
  static_assert(kMsgToOffset + kNameWidth <= kSquishMessageHeaderSize);
  return static_cast<std::uint32_t>(out.size());
}

}  // namespace msgbase
