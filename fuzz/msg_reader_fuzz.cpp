// ReadMessage on arbitrary file contents (longer than the reader's buffer,
// so that the kludge scan needs more than one fill; see msg_reader.options),
// dated by the input. It must never crash, and a message it reads must
// have the size of its file, the net and node numbers of its header, the
// zone and point numbers that a small model of the kludge block below
// gives, and the file's date in DOS form, kept within 1980 to 2107. The
// message is read both as a listing describes it and on its own.
#include <sys/time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "common/number.h"
#include "fuzz/check.h"
#include "fuzz/fuzz_dir.h"
#include "outbound/msg_reader.h"
#include "platform/env.h"

namespace {

using fuzz::Check;

// A kludge value: the whole text a number of 0..65535, else 0.
std::uint16_t Number(std::string_view text) {
  std::uint16_t v = 0;
  common::ParseWord(text, &v);
  return v;
}

// The zones and points that the kludge block of `text` (the bytes after
// the header) gives. The block is the run of CR-ended lines, each cut to
// 80 bytes, up to and including the first non-empty line without ^A. In
// it: "^ATOPT n" is the destination point, "^AFMPT n" the origin point;
// "^AINTL <dest zone>:..." the destination zone; "^AMSGID: <zone>:..."
// the origin zone, the destination zone while none is known, and the
// origin point (the number between the first "." and the blank after it)
// while none is known. A later line overrides an earlier one.
struct Kludges {
  std::uint16_t dest_zone = 0, dest_point = 0, orig_zone = 0, orig_point = 0;
};

Kludges Model(std::string_view text) {
  Kludges k;
  while (!text.empty()) {
    const std::size_t cr = text.find('\r');
    std::string_view line = text.substr(0, cr);
    text.remove_prefix(cr == std::string_view::npos ? text.size() : cr + 1);
    line = line.substr(0, 80);
    const auto after = [&line](std::size_t n) { return line.size() > n ? line.substr(n) : std::string_view(); };
    const auto upto = [](std::string_view s, char c) {
      const std::size_t at = s.find(c);
      return at == std::string_view::npos ? std::optional<std::string_view>() : s.substr(0, at);
    };
    if (line.starts_with("\001TOPT")) {
      k.dest_point = Number(after(6));
    } else if (line.starts_with("\001FMPT")) {
      k.orig_point = Number(after(6));
    } else if (line.starts_with("\001INTL")) {
      const auto zone = upto(line, ':');
      k.dest_zone = zone && zone->size() > 6 ? Number(zone->substr(6)) : 0;
    } else if (line.starts_with("\001MSGID:")) {
      const auto zone = upto(after(8), ':');
      k.orig_zone = zone ? Number(*zone) : 0;
      if (k.dest_zone == 0) k.dest_zone = k.orig_zone;
      if (k.orig_point == 0) {
        const std::size_t dot = line.find('.');
        const std::size_t blank = dot == std::string_view::npos ? dot : line.find(' ', dot + 1);
        k.orig_point = blank == std::string_view::npos ? 0 : Number(line.substr(dot + 1, blank - dot - 1));
      }
    }
    if (!line.empty() && line[0] != '\001') break;
  }
  return k;
}

// DOS packed date of the local date of `t`, kept within 1980 to 2107.
std::uint16_t PackedDate(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  const int year = tm.tm_year + 1900;
  if (year < 1980) return (0 << 9) | (1 << 5) | 1;
  if (year > 2107) return static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
  return static_cast<std::uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto host = platform::NewHostEnv(fuzz::ScratchDir());
  platform::Env& env = *host;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::ScratchDir() + "/1.msg";
  fuzz::WriteFile(path, bytes);
  // A date from 1901 to 2242, taken from the header's date field (bytes
  // 144 to 163), so that both ends of the DOS range are met.
  std::uint64_t seed = 0;
  for (std::size_t i = 144; i < std::min<std::size_t>(size, 164); ++i) seed = seed * 31 + data[i];
  const std::time_t written = -0x7FFFFFFFLL + static_cast<std::time_t>(seed % 0x3FFFFFFFFULL);
  const timeval times[2] = {{written, 0}, {written, 0}};
  if (::utimes(path.c_str(), times) != 0) return 0;

  fido::MsgHeader header;
  const bool ok = outbound::ReadMessage(env, "1.msg", &header);
  // Read again with the size and date that a listing gives.
  platform::DirEntry listed;
  Check(platform::FindFirstFile(env, "1.msg", &listed).ok());
  fido::MsgHeader from_listing;
  Check(ok == outbound::ReadMessage(env, "1.msg", &from_listing, &listed));
  Check(ok == (size > 190));
  if (!ok) return 0;

  Check(header.Size == size && from_listing.Size == size);
  Check(header.Date == PackedDate(written) && from_listing.Date == header.Date);
  const auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8)); };
  const Kludges k = Model(bytes.substr(190, outbound::kMaxKludgeScan));
  const fido::FidoAddress dest{k.dest_zone, word(174), word(166), k.dest_point};
  const fido::FidoAddress orig{k.orig_zone, word(172), word(168), k.orig_point};
  Check(header.DestAddr == dest && header.OrigAddr == orig);
  Check(from_listing.DestAddr == dest && from_listing.OrigAddr == orig);
  Check(header.Subject.size() <= 72 && header.ToName.size() <= 36 && header.FromName.size() <= 36);
  return 0;
}
