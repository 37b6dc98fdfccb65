// One report as a value: the lines of its body, at most 80 characters
// each, and the message tail that a posting carries after them (an empty
// line, the tear line and the origin line). A text file takes the body; a
// posting takes both.
#ifndef TALLY_REPORT_REPORT_H_
#define TALLY_REPORT_REPORT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace report {

inline constexpr std::size_t kLineWidth = 80;

// Which report a value is: the outputs name and address it by this.
enum class ReportKind {
  kSummary,    // every link in address order
  kTopLowTen,  // the ten largest and the ten smallest links
  kAges,       // per link the items and bytes per age bucket
};

class Report {
 public:
  Report() = default;
  explicit Report(ReportKind kind) : kind_(kind) {}

  ReportKind kind() const { return kind_; }

  // Adds the first 80 characters of `text` as the next line of the body,
  // or of the tail.
  void Add(std::string_view text);
  void Add(const char* text) { Add(std::string_view(text)); }
  // The same for a line made for the report, which it keeps without a copy.
  void Add(std::string&& text);
  void AddTail(std::string_view text);

  const std::vector<std::string>& body() const { return body_; }
  const std::vector<std::string>& tail() const { return tail_; }

  // The number of body lines; line k (from 1) counts on into the tail, and
  // reads as empty beyond it.
  int LineCount() const { return static_cast<int>(body_.size()); }
  const std::string& Line(int k) const;

  // The body, then the tail: every line of a posting.
  std::vector<std::string> PostingLines() const;

 private:
  ReportKind kind_ = ReportKind::kSummary;
  std::vector<std::string> body_;
  std::vector<std::string> tail_;
};

}  // namespace report

#endif  // TALLY_REPORT_REPORT_H_
