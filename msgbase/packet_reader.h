// Reads a type-2 or type-2+ packet from its bytes: the header's addresses
// and password and every packed message. For checks of the packets that
// postings write (tests, fuzzing), not for the run itself.
#ifndef TALLY_MSGBASE_PACKET_READER_H_
#define TALLY_MSGBASE_PACKET_READER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fido/address.h"

namespace msgbase {

struct ReadPacketMessage {
  fido::FidoAddress orig;  // net and node only: zone and point come from the text
  fido::FidoAddress dest;
  std::uint16_t attribute = 0;
  std::string date, to, from, subject;
  std::string text;  // up to the closing NUL
};

struct ReadPacket {
  fido::FidoAddress orig;  // zone, net, node and point of the header
  fido::FidoAddress dest;
  bool type2plus = false;  // the capability word and its copy agree on 2+
  std::uint16_t year = 0, month = 0, day = 0;  // month 0..11
  std::string password;
  std::vector<ReadPacketMessage> messages;
  std::string error;  // empty when the whole packet reads
};

ReadPacket ParsePacket(std::string_view bytes);

}  // namespace msgbase

#endif  // TALLY_MSGBASE_PACKET_READER_H_
