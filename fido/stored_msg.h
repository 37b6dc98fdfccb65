// The FTS-0001 stored message (*.msg): a 190-byte header, little-endian,
// followed by the text. Also MsgHeader, the record that describes one
// message while it is read from the outbound or posted as a report.
#ifndef TALLY_FIDO_STORED_MSG_H_
#define TALLY_FIDO_STORED_MSG_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fido/address.h"

namespace fido {

inline constexpr std::size_t kStoredHeaderSize = 190;

// Offsets and widths of the stored header's fields.
inline constexpr std::size_t kFromUserNameOffset = 0, kNameWidth = 36;
inline constexpr std::size_t kToUserNameOffset = 36;
inline constexpr std::size_t kSubjectOffset = 72, kSubjectWidth = 72;
inline constexpr std::size_t kDateTimeOffset = 144, kDateTimeWidth = 20;
inline constexpr std::size_t kDestNodeOffset = 166, kOrigNodeOffset = 168;
inline constexpr std::size_t kOrigNetOffset = 172, kDestNetOffset = 174;
inline constexpr std::size_t kReserved1Offset = 176;
inline constexpr std::size_t kAttributeOffset = 186;

// Attribute bits of FTS-0001.
inline constexpr std::uint16_t kAttrPrivate = 0x0001;
inline constexpr std::uint16_t kAttrCrash = 0x0002;
inline constexpr std::uint16_t kAttrSent = 0x0008;
inline constexpr std::uint16_t kAttrFileAttached = 0x0010;
inline constexpr std::uint16_t kAttrKillSent = 0x0080;
inline constexpr std::uint16_t kAttrLocal = 0x0100;
inline constexpr std::uint16_t kAttrHold = 0x0200;

struct StoredMsgHeader {
  std::string FromUserName;  // at most 36 characters
  std::string ToUserName;    // at most 36
  std::string Subject;       // at most 72
  std::string DateTime;      // at most 20
  std::uint16_t TimesRead = 0;
  std::uint16_t DestNode = 0;
  std::uint16_t OrigNode = 0;
  std::uint16_t Cost = 0;
  std::uint16_t OrigNet = 0;
  std::uint16_t DestNet = 0;
  std::uint32_t Reserved1 = 0;
  std::uint32_t Reserved2 = 0;
  std::uint16_t ReplyTo = 0;
  std::uint16_t Attribute = 0;
  std::uint16_t NextReply = 0;
};

// The 190 bytes of `header`; text fields hold their characters and zero
// bytes up to the field's end (a full-width text has no NUL).
std::array<std::uint8_t, kStoredHeaderSize> EncodeStoredHeader(const StoredMsgHeader& header);

// Reads a stored header from the first 190 bytes of `bytes`. A text field
// is its bytes up to the first NUL, or the whole field without one. False
// when fewer than 190 bytes are given.
bool DecodeStoredHeader(std::span<const std::uint8_t> bytes, StoredMsgHeader* header);

// One message as the outbound scan reads it and as a posting describes it.
struct MsgHeader {
  FidoAddress DestAddr;
  std::string ToName;    // at most 36
  FidoAddress OrigAddr;
  std::string FromName;  // at most 36
  std::string Subject;   // at most 72
  std::uint16_t Attribute = 0;
  std::uint64_t Size = 0;  // bytes of the whole message file
  std::uint16_t Date = 0;  // DOS packed date of the file's last write
};

// Reads the fields of the stored header in the first 190 bytes of `bytes`
// that a MsgHeader holds: the names, the subject and the attributes, and
// the net and node numbers of both addresses (zone and point 0). Text
// fields are read as DecodeStoredHeader reads them, into the strings that
// `header` has (no other string is made). Size and Date are left alone.
// False when fewer than 190 bytes are given.
bool DecodeMsgHeaderFields(std::span<const std::uint8_t> bytes, MsgHeader* header);

}  // namespace fido

#endif  // TALLY_FIDO_STORED_MSG_H_
