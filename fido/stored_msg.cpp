#include "fido/stored_msg.h"

#include <string_view>
#include <vector>

#include "common/endian.h"

namespace fido {

std::array<std::uint8_t, kStoredHeaderSize> EncodeStoredHeader(const StoredMsgHeader& h) {
  std::vector<std::uint8_t> out;
  out.reserve(kStoredHeaderSize);
  common::ByteWriter w(&out);
  w.FixedString(h.FromUserName, kNameWidth);
  w.FixedString(h.ToUserName, kNameWidth);
  w.FixedString(h.Subject, kSubjectWidth);
  w.FixedString(h.DateTime, kDateTimeWidth);
  w.U16(h.TimesRead);
  w.U16(h.DestNode);
  w.U16(h.OrigNode);
  w.U16(h.Cost);
  w.U16(h.OrigNet);
  w.U16(h.DestNet);
  w.U32(h.Reserved1);
  w.U32(h.Reserved2);
  w.U16(h.ReplyTo);
  w.U16(h.Attribute);
  w.U16(h.NextReply);
  std::array<std::uint8_t, kStoredHeaderSize> bytes{};
  std::copy(out.begin(), out.end(), bytes.begin());
  return bytes;
}

bool DecodeStoredHeader(std::span<const std::uint8_t> bytes, StoredMsgHeader* h) {
  if (bytes.size() < kStoredHeaderSize) return false;
  common::ByteReader r(bytes.first(kStoredHeaderSize));
  h->FromUserName = r.FixedString(kNameWidth);
  h->ToUserName = r.FixedString(kNameWidth);
  h->Subject = r.FixedString(kSubjectWidth);
  h->DateTime = r.FixedString(kDateTimeWidth);
  h->TimesRead = r.U16();
  h->DestNode = r.U16();
  h->OrigNode = r.U16();
  h->Cost = r.U16();
  h->OrigNet = r.U16();
  h->DestNet = r.U16();
  h->Reserved1 = r.U32();
  h->Reserved2 = r.U32();
  h->ReplyTo = r.U16();
  h->Attribute = r.U16();
  h->NextReply = r.U16();
  return r.ok();
}

namespace {

// Sets `out` to the text field of `width` bytes at `offset`: its bytes up
// to the first NUL, or all of them.
void AssignTextField(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t width, std::string* out) {
  const std::string_view field(reinterpret_cast<const char*>(bytes.data() + offset), width);
  out->assign(field.substr(0, field.find('\0')));
}

}  // namespace

bool DecodeMsgHeaderFields(std::span<const std::uint8_t> bytes, MsgHeader* h) {
  if (bytes.size() < kStoredHeaderSize) return false;
  AssignTextField(bytes, kFromUserNameOffset, kNameWidth, &h->FromName);
  AssignTextField(bytes, kToUserNameOffset, kNameWidth, &h->ToName);
  AssignTextField(bytes, kSubjectOffset, kSubjectWidth, &h->Subject);
  const std::uint8_t* b = bytes.data();
  h->DestAddr = {0, common::DecodeFixed16(b + kDestNetOffset), common::DecodeFixed16(b + kDestNodeOffset), 0};
  h->OrigAddr = {0, common::DecodeFixed16(b + kOrigNetOffset), common::DecodeFixed16(b + kOrigNodeOffset), 0};
  h->Attribute = common::DecodeFixed16(b + kAttributeOffset);
  return true;
}

}  // namespace fido
