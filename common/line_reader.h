// Reads the lines of a text file held in memory, the way the control files,
// "TOBESENT.$$$" lists and substitution lists are read: CR, CR LF and LF
// alone end a line, a Ctrl-Z byte ends the text, and a line keeps its first
// 255 characters; the rest of a longer line is skipped, never read as a
// further line.
#ifndef TALLY_COMMON_LINE_READER_H_
#define TALLY_COMMON_LINE_READER_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

class LineReader {
 public:
  explicit LineReader(std::string_view text, std::size_t max_len = 255);

  // True while the text holds more (Ctrl-Z counts as its end).
  bool AtEnd() const { return pos_ >= text_.size(); }

  // Stores the next line in `line` and steps past its end. Returns false
  // (and an empty line) when the text is at its end.
  bool Next(std::string* line);

 private:
  std::string_view text_;
  std::size_t max_len_;
  std::size_t pos_ = 0;
};

}  // namespace common

#endif  // TALLY_COMMON_LINE_READER_H_
