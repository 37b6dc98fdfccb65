// A strict JSON parser (RFC 8259) for tests that check what the program
// writes: a recursive descent over the whole text that rejects anything
// outside the grammar (trailing commas, raw control characters in strings,
// bad escapes, text after the value). Numbers keep their text, so that a
// 64-bit integer is compared exactly.
#ifndef TALLY_TESTS_SUPPORT_JSON_PARSER_H_
#define TALLY_TESTS_SUPPORT_JSON_PARSER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

struct Json {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  std::string text;  // a number's text, or a string's value (UTF-8)
  std::vector<Json> items;                            // of an array
  std::vector<std::pair<std::string, Json>> members;  // of an object, in order

  bool is_null() const { return type == Type::kNull; }
  // The member `name` of an object; a null value when there is none.
  const Json& operator[](std::string_view name) const;
  const Json& operator[](std::size_t i) const { return items.at(i); }
  // A number that is a whole number, exactly.
  std::int64_t Int() const;
  double Double() const;
  bool Has(std::string_view name) const;
};

// Parses `text`, which must hold exactly one value (white space around it
// allowed). False with `*error` set (with the offset) on any fault.
bool ParseJson(std::string_view text, Json* value, std::string* error);

}  // namespace testing_support

#endif  // TALLY_TESTS_SUPPORT_JSON_PARSER_H_
