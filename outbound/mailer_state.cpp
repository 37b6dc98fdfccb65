#include "outbound/mailer_state.h"

#include <limits>
#include <map>

#include "common/text.h"

namespace outbound {

namespace {

// The flags are a few bytes; a larger file is read only this far.
constexpr std::size_t kFlagReadLimit = 1024;

}  // namespace

std::optional<std::int64_t> ParseHoldFile(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

results::TryRecord ParseTryFile(std::string_view bytes) {
  results::TryRecord record;
  if (bytes.size() < 4) return record;
  const auto byte = [bytes](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(bytes[i])); };
  record.good = byte(0) | byte(1) << 8;
  record.failed = byte(2) | byte(3) << 8;
  if (bytes.size() > 5) {
    record.last_error.assign(bytes.substr(5));
    for (char& c : record.last_error) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
  }
  return record;
}

results::MailerState ReadMailerState(platform::Env& env, const std::vector<BsoRoot>& roots, int busy_stale_hours) {
  QueueListings listings(env, roots);
  return ReadMailerState(env, listings, busy_stale_hours);
}

results::MailerState ReadMailerState(platform::Env& env, QueueListings& listings, int busy_stale_hours) {
  const platform::LocalTime now = env.Now();
  const std::int64_t offset = std::int64_t{env.UtcOffsetMinutes(now)} * 60;
  const std::int64_t now_utc = LocalClockSeconds(now) - offset;
  const std::int64_t stale_after = std::int64_t{busy_stale_hours} * 3600;

  std::map<fido::FidoAddress, results::LinkMailerState> links;
  for (const BsoDir& dir : listings.bso_dirs()) {
    if (!dir.zone_used) continue;
    for (const platform::DirEntry& listed : listings.Entries(dir.path)) {
      // Every flag's extension ends in "Y" or "D": most names stop here.
      const char last = listed.name.empty() ? '\0' : common::UpperAsciiChar(listed.name.back());
      if (last != 'Y' && last != 'D') continue;
      std::uint32_t number;
      std::string_view ext;
      if (!SplitHexFileName(listed.name, &number, &ext)) continue;
      const std::string upper = common::UpperCopy(ext);
      if (upper != "BSY" && upper != "CSY" && upper != "HLD" && upper != "TRY") continue;
      const std::string kind = upper == "BSY" ? "bsy" : upper == "CSY" ? "csy" : upper == "HLD" ? "hld" : "try";
      fido::FidoAddress address;
      if (dir.node) {
        if (number > 0xFFFF) continue;
        address = *dir.node;
        address.Point = static_cast<std::uint16_t>(number);
      } else {
        address = {dir.zone, static_cast<std::uint16_t>(number >> 16), static_cast<std::uint16_t>(number & 0xFFFF), 0};
      }
      const std::string path = dir.path + listed.name;
      // A link whose flags tell nothing is left out below.
      results::LinkMailerState& state = links[address];
      state.link = address;
      if (kind == "bsy" || kind == "csy") {
        // Only its age counts: the time of its last write.
        platform::DirEntry entry;
        if (!Described(env, dir.path, listed, &entry)) continue;
        const std::int64_t age = AgeSeconds(entry.written, now);
        state.busy.push_back({kind, path, entry.written, age, age > stale_after});
        continue;
      }
      // Read as it is: a file that cannot be opened tells nothing.
      std::string text;
      if (!ReadFileHead(env, path, kFlagReadLimit, &text)) continue;
      if (kind == "hld") {
        const std::optional<std::int64_t> until = ParseHoldFile(text);
        // binkd takes a hold it cannot read as none.
        if (!until) continue;
        state.hold_until = until;
        state.hold_until_local = LocalTimeOfSeconds(*until + offset);
        state.hold_expired = *until <= now_utc;
      } else {
        state.tries = ParseTryFile(text);
      }
    }
  }

  results::MailerState state;
  state.busy_stale_hours = busy_stale_hours;
  for (auto& [address, link] : links) {
    if (link.busy.empty() && !link.hold_until && !link.tries) continue;
    state.links.push_back(std::move(link));
  }
  return state;
}

}  // namespace outbound
