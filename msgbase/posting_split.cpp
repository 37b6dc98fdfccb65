#include "msgbase/posting_split.h"

#include <algorithm>
#include <string>

#include "common/text.h"

namespace msgbase {

std::size_t BodyTextSize(const MessageBody& body) {
  std::size_t size = 0;
  for (const std::string& line : body.lines) size += line.size() + 1;
  return size;
}

std::vector<PostingPart> SplitPosting(const fido::MsgHeader& header, const MessageBody& body,
                                      std::size_t head_lines, std::size_t tail_lines, std::size_t limit) {
  const std::vector<std::string>& lines = body.lines;
  if (BodyTextSize(body) <= limit || head_lines + tail_lines >= lines.size()) return {{header, body}};

  const auto head_end = lines.begin() + static_cast<std::ptrdiff_t>(head_lines);
  const auto tail_begin = lines.end() - static_cast<std::ptrdiff_t>(tail_lines);
  std::size_t fixed = 0;
  for (auto it = lines.begin(); it != head_end; ++it) fixed += it->size() + 1;
  for (auto it = tail_begin; it != lines.end(); ++it) fixed += it->size() + 1;

  // The middle lines of each part, in order.
  std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> ranges;
  for (auto it = head_end; it != tail_begin;) {
    const auto from = it;
    std::size_t size = fixed + it->size() + 1;
    ++it;
    while (it != tail_begin && size + it->size() + 1 <= limit) {
      size += it->size() + 1;
      ++it;
    }
    ranges.emplace_back(from - lines.begin(), it - lines.begin());
  }

  std::vector<PostingPart> parts;
  const std::string total = std::to_string(ranges.size());
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    PostingPart part{header, {}};
    const std::string suffix = " (" + std::to_string(k + 1) + "/" + total + ")";
    part.header.Subject = common::KeepFirst(header.Subject, fido::kSubjectWidth - suffix.size()) + suffix;
    std::vector<std::string>& out = part.body.lines;
    out.assign(lines.begin(), head_end);
    out.insert(out.end(), lines.begin() + ranges[k].first, lines.begin() + ranges[k].second);
    out.insert(out.end(), tail_begin, lines.end());
    parts.push_back(std::move(part));
  }
  return parts;
}

}  // namespace msgbase
