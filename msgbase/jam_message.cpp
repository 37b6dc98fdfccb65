#include "msgbase/jam_message.h"

#include "common/civil_date.h"
#include "common/text.h"

namespace msgbase {

namespace {

// Bits that a stored message's attributes map to.
constexpr struct {
  std::uint16_t fido;
  std::uint32_t jam;
} kAttributeMap[] = {
    {0x0001, kJamPrivate}, {0x0002, kJamCrash},      {0x0004, kJamRead},  {fido::kAttrSent, kJamSent},
    {fido::kAttrFileAttached, kJamFileAttach},        {0x0020, kJamInTransit},
    {fido::kAttrKillSent, kJamKillSent},              {fido::kAttrLocal, kJamLocal}, {0x0200, kJamHold},
};

}  // namespace

std::uint32_t JamSeconds(const platform::LocalTime& t) {
  const std::int64_t s =
      common::DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  return s < 0 ? 0 : static_cast<std::uint32_t>(s);
}

void BuildJamMessage(platform::Env& env, const fido::MsgHeader& header, const MessageBody& body, MsgId& msg_id,
                     const JamPostOptions& options, JamMessage* message) {
  JamMessageHeader& h = message->header;
  h = JamMessageHeader{};
  h.DateWritten = JamSeconds(env.Now());
  h.Attribute = options.type;
  for (const auto& bit : kAttributeMap) {
    if ((header.Attribute & bit.fido) != 0) h.Attribute |= bit.jam;
  }

  static constexpr std::string_view kMsgIdPrefix = "\x01MSGID: ";
  std::string msgid = msg_id.NextMsgIdLine();
  if (msgid.starts_with(kMsgIdPrefix)) msgid.erase(0, kMsgIdPrefix.size());
  h.MsgIdCrc = JamCrc(msgid);

  h.subfields.push_back({kJamOAddress, JamAddressText(header.OrigAddr)});
  if (options.type == kJamTypeNet) h.subfields.push_back({kJamDAddress, JamAddressText(header.DestAddr)});
  h.subfields.push_back({kJamSenderName, common::KeepFirst(header.FromName, fido::kNameWidth)});
  const std::string to = common::KeepFirst(header.ToName, fido::kNameWidth);
  h.subfields.push_back({kJamReceiverName, to});
  h.subfields.push_back({kJamSubject, common::KeepFirst(header.Subject, fido::kSubjectWidth)});
  h.subfields.push_back({kJamMsgId, msgid});
  if (options.code_page != 0) h.subfields.push_back({kJamFtsKludge, ChrsKludgeText(options.code_page)});

  message->user_crc = JamCrc(to);
  message->text.clear();
  for (const std::string& line : body.lines) {
    message->text += line;
    message->text += '\r';
  }
  h.TxtLen = static_cast<std::uint32_t>(message->text.size());
}

}  // namespace msgbase
