#include "msgbase/packet_writer.h"

#include <cstdio>

#include "common/endian.h"
#include "common/text.h"
#include "msgbase/jam_message.h"

namespace msgbase {

namespace {

constexpr std::uint16_t kPacketType = 2;
// Product code of a program without an assigned one.
constexpr std::uint8_t kProductCodeLow = 0xFE;
constexpr std::size_t kDateWidth = 20;
constexpr std::size_t kNameWidth = 36;
constexpr std::size_t kSubjectWidth = 72;
// Names tried for a packet before giving up.
constexpr int kNameTries = 4096;

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '\\' && out.back() != '/' && out.back() != ':') out += '\\';
  out += name;
  return out;
}

// A NUL-ended text field of at most `width` characters.
void CString(common::ByteWriter& w, std::string_view s, std::size_t width) {
  w.Bytes(common::KeepFirst(s, width));
  w.Zeros(1);
}

void AppendLine(std::string& text, std::string_view line) {
  text += line;
  text += '\r';
}

std::string MessageText(const PacketMessage& m, MsgId& msg_id, const PacketOptions& options) {
  const fido::MsgHeader& h = m.header;
  std::string text;
  if (!options.area.empty()) {
    AppendLine(text, "AREA:" + options.area);
  } else {
    AppendLine(text, "\x01INTL " + std::to_string(h.DestAddr.Zone) + ":" + std::to_string(h.DestAddr.Net) + "/" +
                         std::to_string(h.DestAddr.Node) + " " + std::to_string(h.OrigAddr.Zone) + ":" +
                         std::to_string(h.OrigAddr.Net) + "/" + std::to_string(h.OrigAddr.Node));
    if (h.DestAddr.Point != 0) AppendLine(text, "\x01TOPT " + std::to_string(h.DestAddr.Point));
    if (h.OrigAddr.Point != 0) AppendLine(text, "\x01" "FMPT " + std::to_string(h.OrigAddr.Point));
  }
  AppendLine(text, msg_id.NextMsgIdLine());
  if (options.code_page != 0) AppendLine(text, "\x01" + ChrsKludgeText(options.code_page));
  for (const std::string& line : m.body.lines) AppendLine(text, line);
  if (!options.tearline.empty()) AppendLine(text, "--- " + options.tearline);
  if (!options.origin.empty()) {
    AppendLine(text, " * Origin: " + options.origin + " (" + JamAddressText(h.OrigAddr) + ")");
  }
  return text;
}

}  // namespace

std::vector<std::uint8_t> BuildPacket(const fido::FidoAddress& from, const fido::FidoAddress& to,
                                      const platform::LocalTime& now, std::span<const PacketMessage> messages,
                                      MsgId& msg_id, const PacketOptions& options) {
  std::vector<std::uint8_t> out;
  common::ByteWriter w(&out);
  w.U16(from.Node);
  w.U16(to.Node);
  w.U16(static_cast<std::uint16_t>(now.year));
  w.U16(static_cast<std::uint16_t>(now.month - 1));  // 0..11
  w.U16(static_cast<std::uint16_t>(now.day));
  w.U16(static_cast<std::uint16_t>(now.hour));
  w.U16(static_cast<std::uint16_t>(now.minute));
  w.U16(static_cast<std::uint16_t>(now.second));
  w.U16(0);  // baud
  w.U16(kPacketType);
  // A point's packet names net FFFF hex here and its real net in AuxNet,
  // so that software that knows only type 2 takes it for a node's.
  w.U16(from.Point != 0 ? 0xFFFF : from.Net);
  w.U16(to.Net);
  out.push_back(kProductCodeLow);
  out.push_back(0);  // major revision
  w.FixedString(common::KeepFirst(options.password, kPacketPasswordWidth), kPacketPasswordWidth);
  w.U16(from.Zone);
  w.U16(to.Zone);
  w.U16(from.Point != 0 ? from.Net : 0);  // AuxNet
  w.U16(kPacketCapabilityCopy);
  out.push_back(0);  // product code, high byte
  out.push_back(0);  // minor revision
  w.U16(kPacketCapability);
  w.U16(from.Zone);
  w.U16(to.Zone);
  w.U16(from.Point);
  w.U16(to.Point);
  w.U32(0);  // product data

  const std::string date = FtsDateText(now);
  for (const PacketMessage& m : messages) {
    const fido::MsgHeader& h = m.header;
    w.U16(kPacketType);
    w.U16(h.OrigAddr.Node);
    w.U16(h.DestAddr.Node);
    w.U16(h.OrigAddr.Net);
    w.U16(h.DestAddr.Net);
    w.U16(h.Attribute);
    w.U16(0);  // cost
    CString(w, date, kDateWidth - 1);
    CString(w, h.ToName, kNameWidth - 1);
    CString(w, h.FromName, kNameWidth - 1);
    CString(w, h.Subject, kSubjectWidth - 1);
    w.Bytes(MessageText(m, msg_id, options));
    w.Zeros(1);
  }
  w.U16(0);
  return out;
}

platform::Status WritePacket(platform::Env& env, std::string_view inbound_dir,
                             std::span<const PacketMessage> messages, MsgId& msg_id, const PacketOptions& options,
                             std::string* packet_name) {
  if (messages.empty()) return platform::Status::Error(platform::Code::kError, "a packet without messages");
  const platform::LocalTime now = env.Now();
  const std::vector<std::uint8_t> bytes =
      BuildPacket(messages.front().header.OrigAddr, options.packet_to.value_or(messages.front().header.DestAddr), now,
                  messages, msg_id, options);

  // Names start from the time of day in seconds and twentieths, so that
  // runs seconds apart rarely meet; a taken name moves on to the next.
  std::uint32_t stem = JamSeconds(now) * 20u + static_cast<std::uint32_t>(now.hundredths / 5);
  std::string temp;
  std::unique_ptr<platform::File> file;
  platform::Status s;
  for (int tries = 0;; ++tries, ++stem) {
    char name[16];
    std::snprintf(name, sizeof name, "%08x", static_cast<unsigned>(stem));
    temp = JoinPath(inbound_dir, std::string(name) + ".tmp");
    s = env.CreateExclusive(temp, &file);
    if (s.code != platform::Code::kExists || tries + 1 >= kNameTries) break;
  }
  if (!s.ok()) return platform::Status::Error(s.code, temp + ": create: " + s.message);

  const platform::TerminationHold hold(env);
  s = file->Write(bytes);
  if (!s.ok()) {
    env.Remove(temp);
    file->Close();
    return platform::Status::Error(s.code, temp + ": write: " + s.message);
  }
  // A packet whose last bytes may not have reached the disk is no packet.
  if (s = file->Close(); !s.ok()) {
    env.Remove(temp);
    return platform::Status::Error(s.code, temp + ": close: " + s.message);
  }
  for (int tries = 0; tries < kNameTries; ++tries, ++stem) {
    char name[16];
    std::snprintf(name, sizeof name, "%08x.pkt", static_cast<unsigned>(stem));
    const std::string final_name = JoinPath(inbound_dir, name);
    s = env.Rename(temp, final_name);
    if (s.ok() && packet_name != nullptr) *packet_name = name;
    if (s.code != platform::Code::kExists) {
      if (!s.ok()) s.message = final_name + ": rename: " + s.message;
      break;
    }
  }
  if (!s.ok()) env.Remove(temp);
  return s;
}

}  // namespace msgbase
