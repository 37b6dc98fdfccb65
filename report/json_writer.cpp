#include "report/json_writer.h"

#include <charconv>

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
bool Plain(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }

void AppendEscaped(std::string_view text, std::string& out) {
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  while (!text.empty()) {
    // A run of bytes that need nothing, UTF-8 sequences included, goes in
    // at once.
    std::size_t run = 0;
    for (;;) {
      while (run < text.size() && Plain(static_cast<unsigned char>(text[run]))) ++run;
      if (run == text.size() || static_cast<unsigned char>(text[run]) < 0x80) break;
      const std::size_t length = SequenceLength(text.substr(run));
      if (length == 0) break;
      run += length;
    }
    out.append(text.data(), run);
    text.remove_prefix(run);
    if (text.empty()) break;
    const char c = text[0];
    text.remove_prefix(1);
    if (static_cast<unsigned char>(c) >= 0x80) {
      out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8
    } else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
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

void JsonWriter::NewLine() {
  text_.push_back('\n');
  text_.append(2 * levels_.size(), ' ');
}

void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  if (!levels_.back().empty) text_.push_back(',');
  levels_.back().empty = false;
  NewLine();
}

void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  AppendEscaped(name, text_);
  text_ += ": ";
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
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  Number(std::string_view(text, static_cast<std::size_t>(end - text)));
}

void JsonWriter::Number(std::string_view literal) {
  BeforeValue();
  text_.append(literal);
}

void JsonWriter::Bool(bool value) { Number(value ? "true" : "false"); }

void JsonWriter::Null() { Number("null"); }

}  // namespace report
