#include "report/report_lines.h"

namespace report {

void ReportLines::Set(int k, std::string_view text) {
  lines_.at(static_cast<std::size_t>(k - 1)).assign(text.substr(0, kLineWidth));
}

}  // namespace report
