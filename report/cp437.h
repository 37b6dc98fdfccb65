// Code page 437, the character set of the reports, shown as UTF-8 for a
// terminal of today.
#ifndef TALLY_REPORT_CP437_H_
#define TALLY_REPORT_CP437_H_

#include <string>
#include <string_view>

namespace report {

// The UTF-8 text of the code page 437 bytes `text`. Bytes below 128 stay
// as they are; every other byte becomes the character that code page 437
// shows for it.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace report

#endif  // TALLY_REPORT_CP437_H_
