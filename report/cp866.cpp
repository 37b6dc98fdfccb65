#include "report/cp866.h"

#include "report/cp437.h"

namespace report {

namespace {

// The characters of bytes 128 to 255: Cyrillic capitals А to Я and small
// letters а to п, the box-drawing characters of code page 437 at B0..DF,
// small letters р to я, then Ukrainian and Belarusian letters and signs.
constexpr std::array<char16_t, 128> MakeUpperHalf() {
  std::array<char16_t, 128> table{};
  for (int i = 0; i < 0x30; ++i) table[i] = static_cast<char16_t>(0x0410 + i);
  for (int i = 0x30; i < 0x60; ++i) table[i] = kCp437UpperHalf[i];
  for (int i = 0x60; i < 0x70; ++i) table[i] = static_cast<char16_t>(0x0440 + i - 0x60);
  constexpr char16_t kLast[16] = {0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
                                  0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};
  for (int i = 0; i < 16; ++i) table[0x70 + i] = kLast[i];
  return table;
}

constexpr std::array<char16_t, 128> kHigh = MakeUpperHalf();

}  // namespace

bool ParseCodePage(std::string_view text, CodePage* code_page) {
  if (text == "437") {
    *code_page = CodePage::k437;
  } else if (text == "866") {
    *code_page = CodePage::k866;
  } else {
    return false;
  }
  return true;
}

std::string Cp866ToUtf8(std::string_view text) { return UpperHalfToUtf8(text, kHigh); }

std::string ToUtf8(std::string_view text, CodePage code_page) {
  return code_page == CodePage::k866 ? Cp866ToUtf8(text) : Cp437ToUtf8(text);
}

}  // namespace report
