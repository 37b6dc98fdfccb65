#include "report/report.h"

#include <utility>

namespace report {

void Report::Add(std::string_view text) { body_.emplace_back(text.substr(0, kLineWidth)); }

void Report::Add(std::string&& text) {
  if (text.size() > kLineWidth) text.resize(kLineWidth);
  body_.push_back(std::move(text));
}

void Report::AddTail(std::string_view text) { tail_.emplace_back(text.substr(0, kLineWidth)); }

const std::string& Report::Line(int k) const {
  static const std::string kEmpty;
  if (k < 1) return kEmpty;
  const auto at = static_cast<std::size_t>(k - 1);
  if (at < body_.size()) return body_[at];
  return at - body_.size() < tail_.size() ? tail_[at - body_.size()] : kEmpty;
}

std::vector<std::string> Report::PostingLines() const {
  std::vector<std::string> lines = body_;
  lines.insert(lines.end(), tail_.begin(), tail_.end());
  return lines;
}

}  // namespace report
