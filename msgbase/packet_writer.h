// Writes a type-2+ packet (the FSC-0048 header of 58 bytes, packed
// messages, a closing zero word) into a tosser's inbound directory, for
// the tosser to file in whatever base the area uses. The packet is
// written whole under a temporary name that no "*.pkt" listing matches
// and then renamed, never replacing, to a free "<8 hex digits>.pkt", so
// that a tosser never meets half a packet; the signals that end a run are
// held meanwhile.
#ifndef TALLY_MSGBASE_PACKET_WRITER_H_
#define TALLY_MSGBASE_PACKET_WRITER_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fido/address.h"
#include "fido/stored_msg.h"
#include "msgbase/chrs.h"
#include "msgbase/message_body.h"
#include "msgbase/posting_header.h"
#include "platform/env.h"

namespace msgbase {

inline constexpr std::size_t kPacketHeaderSize = 58;
inline constexpr std::size_t kPacketPasswordWidth = 8;
// The capability word of a type-2+ packet, and its byte-swapped copy.
inline constexpr std::uint16_t kPacketCapability = 0x0001;
inline constexpr std::uint16_t kPacketCapabilityCopy = 0x0100;

struct PacketOptions {
  // Echo area tag of every message: "AREA:<tag>" opens the text. Empty:
  // NetMail, with INTL (and FMPT/TOPT for points) instead.
  std::string area;
  // Packet password: at most 8 characters are kept; empty: none.
  std::string password;
  // The code page that the CHRS kludge names; 0: no CHRS kludge.
  int code_page = kDefaultCodePage;
  // Closing lines added after the text when not empty: "--- <tearline>",
  // then " * Origin: <origin> (<from address>)". A text that carries them
  // already (a report's own closing lines) leaves both empty.
  std::string tearline;
  std::string origin;
  // Where the packet itself goes when not to the first message's
  // DestAddr: a NetMail to another node handed to the node's own tosser
  // travels in a packet to the node.
  std::optional<fido::FidoAddress> packet_to{};
};

// One message of a packet: its header (from OrigAddr to DestAddr, names,
// subject, attributes) and its lines.
struct PacketMessage {
  fido::MsgHeader header;
  MessageBody body;
};

// The bytes of a packet from `from` to `to` holding `messages`, dated by
// `now`; each message takes the next MSGID line of `msg_id`.
std::vector<std::uint8_t> BuildPacket(const fido::FidoAddress& from, const fido::FidoAddress& to,
                                      const platform::LocalTime& now, std::span<const PacketMessage> messages,
                                      MsgId& msg_id, const PacketOptions& options);

// Writes the packet of `messages` from the first message's OrigAddr to its
// DestAddr into `inbound_dir`, and sets *packet_name (when given) to the
// name it got there. On failure nothing is left behind (a temporary file
// that cannot be removed aside) and the status says why, naming the file.
platform::Status WritePacket(platform::Env& env, std::string_view inbound_dir,
                             std::span<const PacketMessage> messages, MsgId& msg_id, const PacketOptions& options,
                             std::string* packet_name = nullptr);

}  // namespace msgbase

#endif  // TALLY_MSGBASE_PACKET_WRITER_H_
