// Text made in place: a buffer that appends without a check of the
// standard string's each time, and numbers, addresses and dates appended
// without a temporary string each. The JSON report, the status page and
// the metrics write thousands of small pieces for a large hub.
#ifndef TALLY_REPORT_TEXT_APPEND_H_
#define TALLY_REPORT_TEXT_APPEND_H_

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/dos_date.h"
#include "fido/address.h"

namespace report {

// A growing text with the appending members of std::string that the
// writers use. Its room is a string of spare bytes that the text fills.
class TextBuffer {
 public:
  TextBuffer& append(std::string_view text) { return append(text.data(), text.size()); }
  TextBuffer& append(const char* text, std::size_t size) {
    if (size != 0) std::memcpy(Room(size), text, size);
    used_ += size;
    return *this;
  }
  TextBuffer& append(std::size_t count, char c) {
    if (count != 0) std::memset(Room(count), c, count);
    used_ += count;
    return *this;
  }
  void push_back(char c) {
    *Room(1) = c;
    ++used_;
  }
  TextBuffer& operator+=(std::string_view text) { return append(text); }
  TextBuffer& operator+=(char c) {
    push_back(c);
    return *this;
  }
  void reserve(std::size_t bytes) {
    if (bytes > room_.size()) room_.resize(bytes);
  }
  std::size_t size() const { return used_; }
  bool empty() const { return used_ == 0; }

  // The text so far.
  const std::string& str() const {
    room_.resize(used_);
    return room_;
  }
  // The text, taken out; the buffer is left empty.
  std::string Take() {
    room_.resize(used_);
    used_ = 0;
    return std::move(room_);
  }

 private:
  char* Room(std::size_t size) {
    if (room_.size() - used_ < size) Grow(size);
    return room_.data() + used_;
  }
  void Grow(std::size_t size);

  mutable std::string room_;  // the text, then spare bytes
  std::size_t used_ = 0;
};

// `value` in decimal, as std::to_string writes it.
template <typename Out>
void AppendInt(Out& out, std::int64_t value) {
  char text[24];
  char* end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, static_cast<std::size_t>(end - text));
}

// `value` in decimal with leading zeros up to `width` digits, more digits
// when it needs them (printf's "%0*u").
template <typename Out>
void AppendPadded(Out& out, std::uint32_t value, int width) {
  char text[16];
  char* end = std::to_chars(text, text + sizeof text, value).ptr;
  const auto digits = static_cast<int>(end - text);
  if (digits < width) out.append(static_cast<std::size_t>(width - digits), '0');
  out.append(text, static_cast<std::size_t>(end - text));
}

// "Zone:Net/Node.Point", as fido::AddressText writes it.
template <typename Out>
void AppendAddress(Out& out, const fido::FidoAddress& address) {
  const auto part = [&out](std::uint16_t value) {
    char text[8];
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, static_cast<std::size_t>(end - text));
  };
  part(address.Zone);
  out.push_back(':');
  part(address.Net);
  out.push_back('/');
  part(address.Node);
  out.push_back('.');
  part(address.Point);
}

// "YYYY-MM-DD" of a DOS packed date, as IsoDate writes it: the year has
// four digits (1980 to 2107), the month and the day two (0 to 31).
template <typename Out>
void AppendIsoDate(Out& out, std::int32_t packed) {
  const common::DosDate date = common::DosDate::FromPacked(static_cast<std::uint16_t>(packed));
  const int year = date.year();
  const int month = date.month();
  const int day = date.day();
  const char text[10] = {static_cast<char>('0' + year / 1000),      static_cast<char>('0' + year / 100 % 10),
                         static_cast<char>('0' + year / 10 % 10),   static_cast<char>('0' + year % 10),
                         '-',
                         static_cast<char>('0' + month / 10),       static_cast<char>('0' + month % 10),
                         '-',
                         static_cast<char>('0' + day / 10),         static_cast<char>('0' + day % 10)};
  out.append(text, sizeof text);
}

}  // namespace report

#endif  // TALLY_REPORT_TEXT_APPEND_H_
