// The report buffer: lines of at most 80 characters, as many as a report
// needs (the summary has a row per link). A report stores its lines by
// number from line 1 up and sets LineCount, the last line of its body; the
// three lines after it hold the message tail.
#ifndef TALLY_REPORT_REPORT_LINES_H_
#define TALLY_REPORT_REPORT_LINES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace report {

inline constexpr std::size_t kLineWidth = 80;

class ReportLines {
 public:
  // Stores the first 80 characters of `text` as line k (1 or more); lines
  // not yet stored read as empty.
  void Set(int k, std::string_view text);
  const std::string& Line(int k) const;

  int LineCount() const { return line_count_; }
  void SetLineCount(int n) { line_count_ = n; }

 private:
  std::vector<std::string> lines_;
  int line_count_ = 0;
};

}  // namespace report

#endif  // TALLY_REPORT_REPORT_LINES_H_
