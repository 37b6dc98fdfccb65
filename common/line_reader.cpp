#include "common/line_reader.h"

namespace common {

namespace {
constexpr char kCtrlZ = 26;
}

LineReader::LineReader(std::string_view text, std::size_t max_len)
    : text_(text.substr(0, text.find(kCtrlZ))), max_len_(max_len) {}

bool LineReader::Next(std::string* line) {
  line->clear();
  if (AtEnd()) return false;
  const std::size_t end = text_.find_first_of("\r\n", pos_);
  const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
  line->assign(text_.substr(pos_, std::min(stop - pos_, max_len_)));
  pos_ = stop;
  if (pos_ < text_.size()) {
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
  }
  return true;
}

}  // namespace common
