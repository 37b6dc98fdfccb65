#include "report/json_writer.h"

#include <gtest/gtest.h>

#include <limits>

#include "report/cp437.h"
#include "report/cp866.h"
#include "tests/support/json_parser.h"

namespace report {
namespace {

using testing_support::Json;
using testing_support::ParseJson;

Json Parsed(const std::string& text) {
  Json value;
  std::string error;
  EXPECT_TRUE(ParseJson(text, &value, &error)) << error << "\n" << text;
  return value;
}

TEST(JsonWriterTest, LayoutOneMemberOrElementPerLine) {
  JsonWriter json;
  json.BeginObject();
  json.Member("name", "tally");
  json.Key("list");
  json.BeginArray();
  json.Int(1);
  json.Null();
  json.EndArray();
  json.Key("empty");
  json.BeginObject();
  json.EndObject();
  json.Key("share");
  json.Number("42.7");
  json.Member("ok", true);
  json.EndObject();
  EXPECT_EQ(
      "{\n"
      "  \"name\": \"tally\",\n"
      "  \"list\": [\n"
      "    1,\n"
      "    null\n"
      "  ],\n"
      "  \"empty\": {},\n"
      "  \"share\": 42.7,\n"
      "  \"ok\": true\n"
      "}\n",
      json.text());
}

TEST(JsonWriterTest, SixtyFourBitIntegersStayExact) {
  const std::int64_t values[] = {0, -1, 2147483648LL, 4294967296LL * 3 + 1, std::numeric_limits<std::int64_t>::max(),
                                 std::numeric_limits<std::int64_t>::min()};
  JsonWriter json;
  json.BeginArray();
  for (std::int64_t v : values) json.Int(v);
  json.EndArray();
  const Json parsed = Parsed(json.text());
  ASSERT_EQ(std::size(values), parsed.items.size());
  for (std::size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(values[i], parsed[i].Int());
}

// Deeply nested values and names that are long or need escapes keep the
// layout: one member per line, two spaces a level, commas between.
TEST(JsonWriterTest, DeepNestingAndUnusualNames) {
  const std::string names[] = {"k", std::string(70, 'n'), "say \"hi\""};
  const std::string quoted[] = {"\"k\"", "\"" + std::string(70, 'n') + "\"", "\"say \\\"hi\\\"\""};
  constexpr int kDepth = 40;
  JsonWriter json;
  std::string want = "{";
  json.BeginObject();
  for (int d = 1; d <= kDepth; ++d) {
    const std::string indent(2 * static_cast<std::size_t>(d), ' ');
    json.Member("n", d);
    json.Key(names[d % 3]);
    json.BeginObject();
    want += "\n" + indent + "\"n\": " + std::to_string(d) + ",\n" + indent + quoted[d % 3] + ": {";
  }
  json.EndObject();
  want += "}";
  for (int d = kDepth; d >= 1; --d) {
    json.Member("m", d);
    json.EndObject();
    want += ",\n" + std::string(2 * static_cast<std::size_t>(d), ' ') + "\"m\": " + std::to_string(d) + "\n" +
            std::string(2 * static_cast<std::size_t>(d - 1), ' ') + "}";
  }
  want += "\n";
  EXPECT_EQ(want, json.text());
}

// A name may hold any byte: each of 0x00 to 0xFF, in either code page,
// comes back from a real parser as the code page's character.
TEST(JsonWriterTest, EveryByteOfANameRoundTrips) {
  std::string name;
  for (int b = 0; b < 256; ++b) name.push_back(static_cast<char>(b));
  for (const CodePage cp : {CodePage::k437, CodePage::k866}) {
    JsonWriter json;
    json.BeginObject();
    json.Member("name", ToUtf8(name, cp));
    json.EndObject();
    // Nothing below 0x20 goes out raw: the text is one line per member.
    for (const char c : json.text()) {
      if (c != '\n') {
        EXPECT_GE(static_cast<unsigned char>(c), 0x20u);
      }
    }
    EXPECT_EQ(ToUtf8(name, cp), Parsed(json.text())["name"].text);
  }
}

TEST(JsonWriterTest, EscapesAndBytesThatAreNotUtf8) {
  const struct {
    std::string in;
    std::string quoted;
  } cases[] = {
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\r\n\t\x01\x1f\x7f", "\"\\r\\n\\t\\u0001\\u001f\\u007f\""},
      {"/", "\"/\""},
      {"\xC3\xA9", "\"\xC3\xA9\""},                          // é stays
      {"\xFF", "\"\xEF\xBF\xBD\""},                          // not UTF-8
      {"\xC3", "\"\xEF\xBF\xBD\""},                          // cut short
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},          // overlong
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
      {std::string("a\0b", 3), "\"a\\u0000b\""},
      // Plain text around and between what must change, at either end.
      {"", "\"\""},
      {"C:\\FIDO\\OUT\\0000002A.MO0", "\"C:\\\\FIDO\\\\OUT\\\\0000002A.MO0\""},
      {"\"quoted\" name\n", "\"\\\"quoted\\\" name\\n\""},
      {"caf\xC3\xA9 \xE2\x95\x94\xF0\x9F\x93\xA6 end", "\"caf\xC3\xA9 \xE2\x95\x94\xF0\x9F\x93\xA6 end\""},
      {"ok\xC3\xA9\xFFok\xC3", "\"ok\xC3\xA9\xEF\xBF\xBDok\xEF\xBF\xBD\""},
      {"\xE2\x95x", "\"\xEF\xBF\xBD\xEF\xBF\xBDx\""},  // a sequence cut short mid-text
  };
  for (const auto& c : cases) EXPECT_EQ(c.quoted, JsonQuoted(c.in)) << c.in;
  EXPECT_TRUE(IsUtf8("\xE2\x95\x94 plain"));
  EXPECT_FALSE(IsUtf8("\xBA"));
}

}  // namespace
}  // namespace report
