#include "outbound/names.h"

#include <gtest/gtest.h>

namespace outbound {
namespace {

using fido::FidoAddress;

TEST(IsArcMailNameTest, DayCodeStartsTheExtension) {
  const struct {
    const char* name;
    bool arc_mail;
  } cases[] = {
      {"0000FFFE.MO1", true},        {"0000FFFE.SA", true},      {"NOTES.SAV", true},
      {"C:\\OUT\\0000FFFE.SU0", true}, {"A:B.TH9", true},         {"X.Y.FRZ", true},
      {"0000fffe.mo1", true},        {"0000FFFE.Mo1", true},     {"0000ffff.sa0", true},
      {"0000FFFE.ZIP", false},       {"0000FFFE.MX1", false},
      {"0000FFFE.M", false},         {"README", false},          {"C:\\OUT.TU\\README", false},
      {"C:\\OUT.TU\\", false},       {"D:WE", false},            {"", false},
      {"0000FFFE.", false},          {"0000FE01.Th9", true},     {"0000fe01.zip", false},
      // Bytes beyond ASCII are no letters of a day code, in either case.
      {"0000FFFE.\xF3u0", false},   {"0000FFFE.\xD3U0", false}, {"0000FFFE.s\xD5", false},
      // A dot four from the end that another dot, "\\" or ":" follows does not
      // begin the extension.
      {"A..MO", true},               {"A.:MO", false},           {"A.M.O", false},
      {"A.MO.", false},              {"A.MO\\", false},          {"A.\\SU", false},
      {".MO1", true},                {"..SU", true},             {"A.SU:", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.arc_mail, IsArcMailName(c.name)) << c.name;
}

TEST(DecodeBoxNameTest, ValidNames) {
  const struct {
    const char* base;
    const char* ext;
    FidoAddress address;
  } cases[] = {
      {"024SS001", ".00", {2, 5020, 1, 0}},
      {"024SS001", ".00H", {2, 5020, 1, 0}},
      {"024SS001", ".07", {2, 5020, 1, 7}},
      {"00000000", ".00", {0, 0, 0, 0}},
      {"VVVVVVVV", ".VV", {1023, 32767, 32767, 1023}},
      {"1P0AA0VV", ".0A", {57, 330, 1023, 10}},
      // As the mailer sees names: letter case does not matter.
      {"024ss001", ".00", {2, 5020, 1, 0}},
      {"024Ss00u", ".0ah", {2, 5020, 30, 10}},
      {"vvvvvvvv", ".vv", {1023, 32767, 32767, 1023}},
  };
  for (const auto& c : cases) {
    FidoAddress address;
    EXPECT_TRUE(DecodeBoxName(c.base, c.ext, &address)) << c.base << c.ext;
    EXPECT_EQ(fido::AddressText(c.address), fido::AddressText(address)) << c.base << c.ext;
  }
}

TEST(DecodeBoxNameTest, Rejects) {
  const struct {
    const char* base;
    const char* ext;
  } cases[] = {
      {"024SW001", ".00"},   // W is no base-32 digit
      {"024sw001", ".00"},
      {"024SS01", ".00"},    // 7 characters
      {"024SS0011", ".00"},  // 9
      {"024SS001", ".0"},    // one digit after the dot
      {"024SS001", ".00X"},  // a fourth character other than H
      {"024SS001", ".00x"},
      {"024SS001", ".0-"},
      {"TEMPDATA", ".OLD"},
  };
  for (const auto& c : cases) {
    FidoAddress address;
    EXPECT_FALSE(DecodeBoxName(c.base, c.ext, &address)) << c.base << c.ext;
  }
}

}  // namespace
}  // namespace outbound
