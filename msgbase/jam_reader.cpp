#include "msgbase/jam_reader.h"

#include <span>

#include "common/endian.h"

namespace msgbase {

namespace {

std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

JamContents ReadJamBase(std::string_view jhr, std::string_view jdt, std::string_view jdx, bool check_name_crc) {
  JamContents out;
  if (!DecodeJamBaseHeader(Bytes(jhr), &out.base)) {
    out.error = "no base header";
    return out;
  }
  if (jdx.size() % kJamIndexRecordSize != 0) {
    out.error = "index file of " + std::to_string(jdx.size()) + " bytes";
    return out;
  }
  const std::size_t records = jdx.size() / kJamIndexRecordSize;
  for (std::size_t k = 0; k < records; ++k) {
    const std::uint8_t* record = Bytes(jdx).data() + k * kJamIndexRecordSize;
    const std::uint32_t user_crc = common::DecodeFixed32(record);
    const std::uint32_t at = common::DecodeFixed32(record + 4);
    const std::string where = "record " + std::to_string(k) + ": ";
    if (at == kJamNone && user_crc == kJamNone) continue;
    if (at < kJamBaseHeaderSize || at >= jhr.size()) {
      out.error = where + "header offset " + std::to_string(at) + " outside the header file";
      return out;
    }
    JamReadMessage m;
    std::size_t size = 0;
    if (!DecodeJamMessageHeader(Bytes(jhr).subspan(at), &m.header, &size)) {
      out.error = where + "no message header at " + std::to_string(at);
      return out;
    }
    if ((m.header.Attribute & kJamDeleted) != 0) continue;
    if (m.header.MsgNum != out.base.BaseMsgNum + k) {
      out.error = where + "message number " + std::to_string(m.header.MsgNum);
      return out;
    }
    if (check_name_crc && user_crc != JamCrc(FindJamSubfield(m.header, kJamReceiverName))) {
      out.error = where + "receiver CRC does not match";
      return out;
    }
    if (std::uint64_t{m.header.TxtOffset} + m.header.TxtLen > jdt.size()) {
      out.error = where + "text outside the text file";
      return out;
    }
    m.text = std::string(jdt.substr(m.header.TxtOffset, m.header.TxtLen));
    out.messages.push_back(std::move(m));
  }
  return out;
}

std::string FindJamSubfield(const JamMessageHeader& header, std::uint16_t id) {
  for (const JamSubfield& f : header.subfields) {
    if (f.id == id) return f.data;
  }
  return "";
}

std::vector<std::string> FindJamSubfields(const JamMessageHeader& header, std::uint16_t id) {
  std::vector<std::string> out;
  for (const JamSubfield& f : header.subfields) {
    if (f.id == id) out.push_back(f.data);
  }
  return out;
}

}  // namespace msgbase
