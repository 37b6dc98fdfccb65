#include "report/json_writer.h"

#include <array>
#include <cstring>

namespace report {

namespace {

// The length of the well-formed UTF-8 sequence at the front of `text`, 0
// when there is none.
std::size_t SequenceLength(std::string_view text) {
  const auto b0 = static_cast<std::uint8_t>(text[0]);
  if (b0 < 0x80) return 1;
  std::size_t length;
  std::uint32_t min;
  std::uint32_t code;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, min = 0x80, code = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, min = 0x800, code = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, min = 0x10000, code = b0 & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if ((b & 0xC0) != 0x80) return 0;
    code = code << 6 | (b & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// True for the bytes that are copied as they stand when they stand alone:
// printable ASCII other than the quote and the backslash.
constexpr bool Plain(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }

constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = Plain(static_cast<unsigned char>(c));
  return table;
}();

template <typename Out>
void AppendEscaped(std::string_view text, Out& out) {
  out.push_back('"');
  const char* const p = text.data();
  const std::size_t n = text.size();
  std::size_t at = 0;
  while (at < n) {
    // A run of bytes that need nothing, UTF-8 sequences included, goes in
    // at once.
    std::size_t run = at;
    for (;;) {
      while (run < n && kPlain[static_cast<unsigned char>(p[run])]) ++run;
      if (run == n || static_cast<unsigned char>(p[run]) < 0x80) break;
      const std::size_t length = SequenceLength(text.substr(run));
      if (length == 0) break;
      run += length;
    }
    out.append(p + at, run - at);
    at = run;
    if (at == n) break;
    const char c = p[at++];
    if (static_cast<unsigned char>(c) >= 0x80) {
      out.append("\xEF\xBF\xBD", 3);  // U+FFFD for a byte that is not UTF-8
    } else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '\n') {
      out.append("\\n", 2);
    } else if (c == '\r') {
      out.append("\\r", 2);
    } else if (c == '\t') {
      out.append("\\t", 2);
    } else {
      // The other control characters and DEL.
      static constexpr char kHex[] = "0123456789abcdef";
      const auto b = static_cast<unsigned char>(c);
      const char code[] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 0xF]};
      out.append(code, sizeof code);
    }
  }
  out.push_back('"');
}

}  // namespace

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string JsonQuoted(std::string_view utf8) {
  std::string out;
  AppendEscaped(utf8, out);
  return out;
}

// A comma, a line feed and the indentation of up to kLeadLevels levels,
// for one append where a value begins.
constexpr std::size_t kLeadLevels = 32;
constexpr std::string_view kLead =
    ",\n                                                                ";
static_assert(kLead.size() == 2 + 2 * kLeadLevels);

void JsonWriter::NewLine() {
  if (levels_.size() <= kLeadLevels) {
    text_.append(kLead.data() + 1, 1 + 2 * levels_.size());
    return;
  }
  text_.push_back('\n');
  text_.append(2 * levels_.size(), ' ');
}

void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  const bool first = levels_.back().empty;
  levels_.back().empty = false;
  if (!first && levels_.size() <= kLeadLevels) {
    text_.append(kLead.data(), 2 + 2 * levels_.size());
    return;
  }
  if (!first) text_.push_back(',');
  NewLine();
}

void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  // A short name of plain characters, as the report's own names all are,
  // goes in at once with its quotes and the colon.
  char quoted[64];
  bool plain = name.size() + 4 <= sizeof quoted;
  for (std::size_t i = 0; plain && i < name.size(); ++i) plain = kPlain[static_cast<unsigned char>(name[i])];
  if (plain) {
    quoted[0] = '"';
    name.copy(quoted + 1, name.size());
    std::memcpy(quoted + 1 + name.size(), "\": ", 3);
    text_.append(quoted, name.size() + 4);
  } else {
    AppendEscaped(name, text_);
    text_.append(": ", 2);
  }
  after_key_ = true;
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  text_.push_back(bracket);
  levels_.push_back({});
}

void JsonWriter::Close(char bracket) {
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (!empty) NewLine();
  text_.push_back(bracket);
  if (levels_.empty()) text_.push_back('\n');
}

void JsonWriter::String(std::string_view utf8) {
  BeforeValue();
  AppendEscaped(utf8, text_);
}

void JsonWriter::Int(std::int64_t value) {
  BeforeValue();
  AppendInt(text_, value);
}

void JsonWriter::Number(std::string_view literal) {
  BeforeValue();
  text_.append(literal);
}

void JsonWriter::Bool(bool value) { Number(value ? "true" : "false"); }

void JsonWriter::Null() { Number("null"); }

}  // namespace report
