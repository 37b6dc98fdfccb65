// The code pages that a node's text may be written in: 437 (the reports'
// own) and 866 (Cyrillic), and their conversion to UTF-8 for readers of
// today (the JSON report).
#ifndef TALLY_REPORT_CP866_H_
#define TALLY_REPORT_CP866_H_

#include <string>
#include <string_view>

namespace report {

enum class CodePage { k437, k866 };

// Reads the value of the CodePage key: "437" or "866". False for any
// other text.
bool ParseCodePage(std::string_view text, CodePage* code_page);

// The UTF-8 text of the code page 866 bytes `text`.
std::string Cp866ToUtf8(std::string_view text);

// The UTF-8 text of `text`, written in `code_page`.
std::string ToUtf8(std::string_view text, CodePage code_page);

}  // namespace report

#endif  // TALLY_REPORT_CP866_H_
