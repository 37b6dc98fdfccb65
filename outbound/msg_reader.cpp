#include "outbound/msg_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/dos_date.h"
#include "common/number.h"
#include "results/link_table.h"

namespace outbound {

namespace {

constexpr char kCr = 13;
constexpr std::size_t kMaxKludgeLine = 80;

// A number in kludge text: the whole text must convert and lie within
// 0..65535; anything else gives 0.
std::uint16_t KludgeNumber(std::string_view text) {
  std::uint16_t value = 0;
  common::ParseWord(text, &value);
  return value;
}

// The text from 0-based `pos` to the end, empty when the line is shorter.
std::string_view From(std::string_view line, std::size_t pos) {
  return pos < line.size() ? line.substr(pos) : std::string_view();
}

// The text from 0-based `pos` up to, not including, `end`.
std::string_view Between(std::string_view line, std::size_t pos, std::size_t end) {
  if (end == std::string_view::npos) end = line.size();
  return pos < end ? line.substr(pos, end - pos) : std::string_view();
}

// Kludge names start with ^A, written "\001": an octal escape ends after
// three digits, where a hexadecimal one would run on into "FMPT". The
// value starts one blank after the name, skipped by position.
void ExamineKludge(std::string_view line, fido::MsgHeader* h) {
  if (line.starts_with("\001TOPT")) {
    h->DestAddr.Point = KludgeNumber(From(line, 6));
  } else if (line.starts_with("\001FMPT")) {
    h->OrigAddr.Point = KludgeNumber(From(line, 6));
  } else if (line.starts_with("\001MSGID:")) {
    const std::string_view text = From(line, 8);
    const std::size_t colon = text.find(':');
    h->OrigAddr.Zone = colon == std::string_view::npos ? 0 : KludgeNumber(text.substr(0, colon));
    if (h->DestAddr.Zone == 0) h->DestAddr.Zone = h->OrigAddr.Zone;
    if (h->OrigAddr.Point == 0) {
      // The point of the MSGID address: after the line's first "." up to
      // the next blank; 0 without either.
      const std::size_t dot = line.find('.');
      const std::size_t blank = dot == std::string_view::npos ? dot : line.find(' ', dot + 1);
      h->OrigAddr.Point = blank == std::string_view::npos ? 0 : KludgeNumber(Between(line, dot + 1, blank));
    }
  } else if (line.starts_with("\001INTL")) {
    // Only the destination zone is taken; the origin half is not read.
    const std::size_t colon = line.find(':');
    h->DestAddr.Zone = colon == std::string_view::npos ? 0 : KludgeNumber(Between(line, 6, colon));
  }
}

// The first 80 bytes of a line of message text, kept in place.
struct KludgeLine {
  std::array<char, kMaxKludgeLine> text;
  std::size_t size = 0;
  std::string_view view() const { return std::string_view(text.data(), size); }
};

// Reads one line of message text: up to a CR (not kept) or the end of the
// file; the line keeps its first 80 bytes. The first byte is read whatever
// remains, so reading at the end of the file fails.
bool ReadTextLine(MsgFileReader& reader, KludgeLine* line) {
  bool got = false;
  return reader.ReadLine(line->text.data(), line->text.size(), &line->size, &got).ok() && got;
}

// The date half of the file's DOS packed date and time, which holds the
// years 1980 to 2107 only.
std::uint16_t PackedFileDate(const platform::LocalTime& t) {
  return common::DosDate::Clamped(t.year, t.month, t.day).packed();
}

}  // namespace

platform::Status MsgFileReader::Fill() {
  pos_ = 0;
  len_ = 0;
  if (left_ == 0) eof_ = true;
  if (eof_) return platform::Status::Ok();
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buf_.size(), left_));
  platform::Status s = file_.Read(std::span(buf_.data(), want), &len_);
  if (!s.ok()) {
    len_ = 0;
    return s;
  }
  if (len_ == 0) eof_ = true;
  left_ -= len_;
  return s;
}

platform::Status MsgFileReader::Read(std::uint8_t* dst, std::size_t n, std::size_t* done) {
  *done = 0;
  while (*done < n) {
    if (pos_ == len_) {
      platform::Status s = Fill();
      if (!s.ok()) return s;
      if (len_ == 0) break;
    }
    const std::size_t take = std::min(n - *done, len_ - pos_);
    std::memcpy(dst + *done, buf_.data() + pos_, take);
    pos_ += take;
    *done += take;
  }
  return platform::Status::Ok();
}

platform::Status MsgFileReader::ReadLine(char* dst, std::size_t cap, std::size_t* size, bool* got) {
  *size = 0;
  *got = false;
  for (;;) {
    if (pos_ == len_) {
      platform::Status s = Fill();
      if (!s.ok()) return s;
      if (len_ == 0) return s;
    }
    *got = true;
    // The line's end is searched in the buffer, not byte by byte.
    const std::uint8_t* start = buf_.data() + pos_;
    const std::size_t avail = len_ - pos_;
    const void* cr = std::memchr(start, kCr, avail);
    const std::size_t n = cr == nullptr ? avail : static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - start);
    const std::size_t keep = std::min(n, cap - *size);
    std::memcpy(dst + *size, start, keep);
    *size += keep;
    pos_ += n;
    if (cr != nullptr) {
      ++pos_;
      return platform::Status::Ok();
    }
  }
}

platform::Status MsgFileReader::AtEnd(bool* at_end) {
  if (pos_ == len_) {
    platform::Status s = Fill();
    if (!s.ok()) return s;
  }
  *at_end = pos_ == len_;
  return platform::Status::Ok();
}

bool ReadMessage(platform::Env& env, const std::string& path, fido::MsgHeader* header,
                 const platform::DirEntry* listed, std::string* why) {
  const auto fail = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return false;
  };
  std::unique_ptr<platform::File> file;
  if (platform::Status s = env.OpenRead(path, &file); !s.ok()) return fail(s.message);
  std::uint64_t size = 0;
  platform::LocalTime written;
  if (listed != nullptr && listed->described) {
    size = listed->size;
    written = listed->written;
  } else if (platform::Status s = file->Size(&size); !s.ok()) {
    return fail(s.message);
  } else if (platform::Status t = file->LastWriteTime(&written); !t.ok()) {
    return fail(t.message);
  }
  if (size == 0) return false;
  header->Size = size;
  header->Date = PackedFileDate(written);

  MsgFileReader reader(*file, std::min<std::uint64_t>(size, fido::kStoredHeaderSize + kMaxKludgeScan));
  // The header's fields go straight into `header`: the scan reads no other.
  std::array<std::uint8_t, fido::kStoredHeaderSize> bytes;
  std::size_t done = 0;
  if (!reader.Read(bytes.data(), bytes.size(), &done).ok() || done != bytes.size() ||
      !fido::DecodeMsgHeaderFields(bytes, header)) {
    return fail("shorter than a message header, or unreadable");
  }

  // The kludge block: lines up to the first non-empty line that does not
  // begin with ^A. An empty line does not end it.
  KludgeLine line;
  bool in_kludges = true;
  bool at_end = false;
  do {
    if (!ReadTextLine(reader, &line)) return fail("no message text after the header, or unreadable");
    if (line.size > 0) in_kludges = line.text[0] == '\001';
    ExamineKludge(line.view(), header);
    if (!reader.AtEnd(&at_end).ok()) return fail("the message text cannot be read");
  } while (!at_end && in_kludges);
  // A file opened only for reading: a failed close loses nothing.
  file->Close();
  return true;
}

}  // namespace outbound
