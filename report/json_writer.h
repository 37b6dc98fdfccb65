// A small writer of JSON text (RFC 8259): objects, arrays, strings, whole
// numbers of 64 bits, fixed-point numbers, true, false and null, laid out
// one member or element per line with two spaces of indentation. Strings
// go in as UTF-8; the writer escapes what JSON requires and replaces bytes
// that are not UTF-8 with U+FFFD, so that its text always parses.
//
// The project's own rather than a vendored library: the tool writes one
// document of a fixed shape and never reads JSON, so a hundred lines that
// escape strings and place commas do the whole job, keep the build free of
// anything beyond the standard library, and keep 64-bit integers exact
// (no detour through double).
#ifndef TALLY_REPORT_JSON_WRITER_H_
#define TALLY_REPORT_JSON_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/text_append.h"

namespace report {

class JsonWriter {
 public:
  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }

  // The name of the next member of the current object.
  void Key(std::string_view name);

  void String(std::string_view utf8);
  void Int(std::int64_t value);
  // A number given as its JSON text, for example "42.7".
  void Number(std::string_view literal);
  void Bool(bool value);
  void Null();

  // Key(name) followed by the value.
  template <typename T>
  void Member(std::string_view name, const T& value) {
    Key(name);
    Value(value);
  }

  // The document so far; once the outermost value is closed it ends with
  // a line feed.
  const std::string& text() const { return text_.str(); }
  // The document, taken out of the writer, which is left empty.
  std::string Release() { return text_.Take(); }
  // Room for `bytes` of text, so that a large document is not copied as it
  // grows.
  void Reserve(std::size_t bytes) { text_.reserve(bytes); }

 private:
  void Value(std::string_view v) { String(v); }
  void Value(const std::string& v) { String(v); }
  void Value(const char* v) { String(v); }
  void Value(std::int64_t v) { Int(v); }
  void Value(int v) { Int(v); }
  void Value(bool v) { Bool(v); }

  // Places what comes before a value: a comma and a new line in an array,
  // nothing after a key.
  void BeforeValue();
  void Open(char bracket);
  void Close(char bracket);
  void NewLine();

  struct Level {
    bool empty = true;
  };
  TextBuffer text_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

// `text` as a JSON string literal, quotes included.
std::string JsonQuoted(std::string_view utf8);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsUtf8(std::string_view text);

}  // namespace report

#endif  // TALLY_REPORT_JSON_WRITER_H_
