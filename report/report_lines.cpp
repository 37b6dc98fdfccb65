#include "report/report_lines.h"

namespace report {

void ReportLines::Set(int k, std::string_view text) {
  const auto at = static_cast<std::size_t>(k - 1);
  if (at >= lines_.size()) lines_.resize(at + 1);
  lines_[at].assign(text.substr(0, kLineWidth));
}

const std::string& ReportLines::Line(int k) const {
  static const std::string kEmpty;
  const auto at = static_cast<std::size_t>(k - 1);
  return at < lines_.size() ? lines_[at] : kEmpty;
}

}  // namespace report
