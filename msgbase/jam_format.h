// The JAM message base: a header file (".jhr": a 1024-byte base header,
// then one message header with its subfields per message), a text file
// (".jdt": the texts, lines ended by CR), an index file (".jdx": 8 bytes
// per message number from BaseMsgNum on) and a last-read file (".jlr").
// All numbers are little-endian; fields are encoded one by one.
#ifndef TALLY_MSGBASE_JAM_FORMAT_H_
#define TALLY_MSGBASE_JAM_FORMAT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fido/address.h"

namespace msgbase {

inline constexpr std::size_t kJamBaseHeaderSize = 1024;
inline constexpr std::size_t kJamMessageHeaderSize = 76;  // without subfields
inline constexpr std::size_t kJamSubfieldHeaderSize = 8;
inline constexpr std::size_t kJamIndexRecordSize = 8;
inline constexpr std::uint16_t kJamRevision = 1;
// The value of a CRC or index field that holds nothing.
inline constexpr std::uint32_t kJamNone = 0xFFFFFFFFu;
// "JAM" and a NUL, the first four bytes of the header file and of every
// message header.
inline constexpr std::array<std::uint8_t, 4> kJamSignature = {'J', 'A', 'M', 0};

// Subfield identifiers.
enum JamSubfieldId : std::uint16_t {
  kJamOAddress = 0,
  kJamDAddress = 1,
  kJamSenderName = 2,
  kJamReceiverName = 3,
  kJamMsgId = 4,
  kJamReplyId = 5,
  kJamSubject = 6,
  kJamPid = 7,
  kJamFtsKludge = 2000,
  kJamSeenBy2D = 2001,
  kJamPath2D = 2002,
  kJamFlags = 2003,
  kJamTzUtcInfo = 2004,
};

// Message attribute bits.
enum JamAttribute : std::uint32_t {
  kJamLocal = 0x00000001,
  kJamInTransit = 0x00000002,
  kJamPrivate = 0x00000004,
  kJamRead = 0x00000008,
  kJamSent = 0x00000010,
  kJamKillSent = 0x00000020,
  kJamHold = 0x00000080,
  kJamCrash = 0x00000100,
  kJamFileAttach = 0x00002000,
  kJamTypeLocal = 0x00800000,
  kJamTypeEcho = 0x01000000,
  kJamTypeNet = 0x02000000,
  kJamDeleted = 0x80000000,
};

// The fields of the base header that a posting reads or changes; the
// reserved bytes after them are left as they are.
struct JamBaseHeader {
  std::uint32_t DateCreated = 0;  // seconds since 1970, local time
  std::uint32_t ModCounter = 0;   // grows by one with every update
  std::uint32_t ActiveMsgs = 0;
  std::uint32_t PasswordCrc = kJamNone;
  std::uint32_t BaseMsgNum = 1;   // the number of index record 0
};
// Offsets of the base header's fields.
inline constexpr std::size_t kJamModCounterOffset = 8;
inline constexpr std::size_t kJamActiveMsgsOffset = 12;

struct JamSubfield {
  std::uint16_t id = 0;  // LoID; HiID is always 0
  std::string data;
  bool operator==(const JamSubfield&) const = default;
};
// For test failure messages.
inline void PrintTo(const JamSubfield& f, std::ostream* os) { *os << f.id << ":\"" << f.data << "\""; }

struct JamMessageHeader {
  std::uint16_t Revision = kJamRevision;
  std::uint32_t TimesRead = 0;
  std::uint32_t MsgIdCrc = kJamNone;
  std::uint32_t ReplyCrc = kJamNone;
  std::uint32_t ReplyTo = 0;
  std::uint32_t Reply1st = 0;
  std::uint32_t ReplyNext = 0;
  std::uint32_t DateWritten = 0;
  std::uint32_t DateReceived = 0;
  std::uint32_t DateProcessed = 0;
  std::uint32_t MsgNum = 0;
  std::uint32_t Attribute = 0;
  std::uint32_t Attribute2 = 0;
  std::uint32_t TxtOffset = 0;
  std::uint32_t TxtLen = 0;
  std::uint32_t PasswordCrc = kJamNone;
  std::uint32_t Cost = 0;
  std::vector<JamSubfield> subfields;
};

// The 1024 bytes of a new base header (reserved bytes zero).
std::vector<std::uint8_t> EncodeJamBaseHeader(const JamBaseHeader& base);
// False when fewer than 1024 bytes are given or the signature is wrong.
bool DecodeJamBaseHeader(std::span<const std::uint8_t> bytes, JamBaseHeader* base);

// The message header followed by its subfields; SubfieldLen is their size.
std::vector<std::uint8_t> EncodeJamMessageHeader(const JamMessageHeader& header);
// Reads a message header and its subfields from the start of `bytes`, and
// sets *size to the bytes they take. False when the signature is wrong,
// the bytes end first or the subfields do not add up to SubfieldLen.
bool DecodeJamMessageHeader(std::span<const std::uint8_t> bytes, JamMessageHeader* header, std::size_t* size);
// SubfieldLen of a message header that starts `bytes` (at least 76 bytes).
std::uint32_t JamSubfieldLen(std::span<const std::uint8_t> bytes);

std::array<std::uint8_t, kJamIndexRecordSize> EncodeJamIndexRecord(std::uint32_t user_crc, std::uint32_t hdr_offset);

// The CRC-32 that JAM keeps of names and MSGIDs: of the text with ASCII
// letters made lower case, starting from FFFFFFFF hex, not inverted at the
// end.
std::uint32_t JamCrc(std::string_view text);

// "zone:net/node", with ".point" when the point is not 0.
std::string JamAddressText(const fido::FidoAddress& address);

}  // namespace msgbase

#endif  // TALLY_MSGBASE_JAM_FORMAT_H_
