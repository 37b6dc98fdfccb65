#include "msgbase/jam_format.h"

#include <algorithm>

#include "common/endian.h"

namespace msgbase {

namespace {

void Signature(common::ByteWriter& w) {
  w.Bytes(std::string_view(reinterpret_cast<const char*>(kJamSignature.data()), kJamSignature.size()));
}

bool HasSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kJamSignature.size() && std::equal(kJamSignature.begin(), kJamSignature.end(), bytes.begin());
}

}  // namespace

std::vector<std::uint8_t> EncodeJamBaseHeader(const JamBaseHeader& base) {
  std::vector<std::uint8_t> out;
  common::ByteWriter w(&out);
  Signature(w);
  w.U32(base.DateCreated);
  w.U32(base.ModCounter);
  w.U32(base.ActiveMsgs);
  w.U32(base.PasswordCrc);
  w.U32(base.BaseMsgNum);
  w.Zeros(kJamBaseHeaderSize - out.size());
  return out;
}

bool DecodeJamBaseHeader(std::span<const std::uint8_t> bytes, JamBaseHeader* base) {
  if (bytes.size() < kJamBaseHeaderSize || !HasSignature(bytes)) return false;
  common::ByteReader r(bytes);
  r.Skip(4);
  base->DateCreated = r.U32();
  base->ModCounter = r.U32();
  base->ActiveMsgs = r.U32();
  base->PasswordCrc = r.U32();
  base->BaseMsgNum = r.U32();
  return r.ok();
}

std::vector<std::uint8_t> EncodeJamMessageHeader(const JamMessageHeader& h) {
  std::uint32_t subfield_len = 0;
  for (const JamSubfield& f : h.subfields) {
    subfield_len += static_cast<std::uint32_t>(kJamSubfieldHeaderSize + f.data.size());
  }
  std::vector<std::uint8_t> out;
  common::ByteWriter w(&out);
  Signature(w);
  w.U16(h.Revision);
  w.U16(0);  // ReservedWord
  w.U32(subfield_len);
  for (const std::uint32_t v : {h.TimesRead, h.MsgIdCrc, h.ReplyCrc, h.ReplyTo, h.Reply1st, h.ReplyNext,
                                h.DateWritten, h.DateReceived, h.DateProcessed, h.MsgNum, h.Attribute,
                                h.Attribute2, h.TxtOffset, h.TxtLen, h.PasswordCrc, h.Cost}) {
    w.U32(v);
  }
  for (const JamSubfield& f : h.subfields) {
    w.U16(f.id);
    w.U16(0);  // HiID
    w.U32(static_cast<std::uint32_t>(f.data.size()));
    w.Bytes(f.data);
  }
  return out;
}

std::uint32_t JamSubfieldLen(std::span<const std::uint8_t> bytes) { return common::DecodeFixed32(bytes.data() + 8); }

bool DecodeJamMessageHeader(std::span<const std::uint8_t> bytes, JamMessageHeader* h, std::size_t* size) {
  if (bytes.size() < kJamMessageHeaderSize || !HasSignature(bytes)) return false;
  common::ByteReader r(bytes);
  r.Skip(4);
  h->Revision = r.U16();
  r.Skip(2);
  const std::uint32_t subfield_len = r.U32();
  for (std::uint32_t* v : {&h->TimesRead, &h->MsgIdCrc, &h->ReplyCrc, &h->ReplyTo, &h->Reply1st, &h->ReplyNext,
                           &h->DateWritten, &h->DateReceived, &h->DateProcessed, &h->MsgNum, &h->Attribute,
                           &h->Attribute2, &h->TxtOffset, &h->TxtLen, &h->PasswordCrc, &h->Cost}) {
    *v = r.U32();
  }
  if (subfield_len > bytes.size() - kJamMessageHeaderSize) return false;
  h->subfields.clear();
  std::size_t at = kJamMessageHeaderSize;
  const std::size_t end = kJamMessageHeaderSize + subfield_len;
  while (at < end) {
    if (end - at < kJamSubfieldHeaderSize) return false;
    JamSubfield f;
    f.id = common::DecodeFixed16(bytes.data() + at);
    const std::uint32_t len = common::DecodeFixed32(bytes.data() + at + 4);
    at += kJamSubfieldHeaderSize;
    if (len > end - at) return false;
    f.data.assign(reinterpret_cast<const char*>(bytes.data() + at), len);
    at += len;
    h->subfields.push_back(std::move(f));
  }
  *size = end;
  return r.ok();
}

std::array<std::uint8_t, kJamIndexRecordSize> EncodeJamIndexRecord(std::uint32_t user_crc, std::uint32_t hdr_offset) {
  std::array<std::uint8_t, kJamIndexRecordSize> out;
  common::EncodeFixed32(out.data(), user_crc);
  common::EncodeFixed32(out.data() + 4, hdr_offset);
  return out;
}

std::uint32_t JamCrc(std::string_view text) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

std::string JamAddressText(const fido::FidoAddress& a) {
  std::string out = std::to_string(a.Zone) + ":" + std::to_string(a.Net) + "/" + std::to_string(a.Node);
  if (a.Point != 0) out += "." + std::to_string(a.Point);
  return out;
}

}  // namespace msgbase
