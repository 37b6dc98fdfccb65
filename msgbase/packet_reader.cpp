#include "msgbase/packet_reader.h"

#include <span>

#include "common/endian.h"

namespace msgbase {

namespace {

constexpr std::size_t kHeaderSize = 58;

// Takes a NUL-ended text of at most `max` characters from `bytes` at `*at`.
bool CString(std::string_view bytes, std::size_t* at, std::size_t max, std::string* out) {
  const std::size_t end = bytes.find('\0', *at);
  if (end == std::string_view::npos || end - *at > max) return false;
  *out = std::string(bytes.substr(*at, end - *at));
  *at = end + 1;
  return true;
}

}  // namespace

ReadPacket ParsePacket(std::string_view bytes) {
  ReadPacket p;
  if (bytes.size() < kHeaderSize) {
    p.error = "shorter than a packet header";
    return p;
  }
  const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto u16 = [&](std::size_t at) { return common::DecodeFixed16(b + at); };
  if (u16(18) != 2) {
    p.error = "packet type " + std::to_string(u16(18));
    return p;
  }
  p.orig.Node = u16(0);
  p.dest.Node = u16(2);
  p.year = u16(4);
  p.month = u16(6);
  p.day = u16(8);
  p.orig.Net = u16(20);
  p.dest.Net = u16(22);
  p.password = std::string(bytes.substr(26, 8).substr(0, bytes.substr(26, 8).find('\0')));
  p.orig.Zone = u16(34);
  p.dest.Zone = u16(36);
  const std::uint16_t capability = u16(44);
  const std::uint16_t copy = u16(40);
  p.type2plus = (capability & 1) != 0 && capability == static_cast<std::uint16_t>((copy >> 8) | (copy << 8));
  if (p.type2plus) {
    p.orig.Zone = u16(46);
    p.dest.Zone = u16(48);
    p.orig.Point = u16(50);
    p.dest.Point = u16(52);
    if (p.orig.Point != 0 && p.orig.Net == 0xFFFF) p.orig.Net = u16(38);
  }
  std::size_t at = kHeaderSize;
  for (;;) {
    if (bytes.size() - at < 2) {
      p.error = "no closing zero word";
      return p;
    }
    const std::uint16_t type = u16(at);
    if (type == 0) break;
    if (type != 2 || bytes.size() - at < 14) {
      p.error = "no packed message at " + std::to_string(at);
      return p;
    }
    ReadPacketMessage m;
    m.orig.Node = u16(at + 2);
    m.dest.Node = u16(at + 4);
    m.orig.Net = u16(at + 6);
    m.dest.Net = u16(at + 8);
    m.attribute = u16(at + 10);
    at += 14;
    if (!CString(bytes, &at, 19, &m.date) || !CString(bytes, &at, 35, &m.to) || !CString(bytes, &at, 35, &m.from) ||
        !CString(bytes, &at, 71, &m.subject) || !CString(bytes, &at, bytes.size(), &m.text)) {
      p.error = "a packed message's fields do not end";
      return p;
    }
    p.messages.push_back(std::move(m));
  }
  if (at + 2 != bytes.size()) p.error = "bytes after the closing zero word";
  return p;
}

}  // namespace msgbase
