// The run's state as one self-contained HTML5 page for a web server or a
// file manager: the node and its grand totals, one row per link with its
// numbers, a bar drawn to scale, its share and the age of its oldest item
// in age bands, then the health lists. Inline CSS only; a few lines of
// inline script sort the table, and the page reads the same without them.
#ifndef TALLY_REPORT_HTML_REPORT_H_
#define TALLY_REPORT_HTML_REPORT_H_

#include <string>
#include <string_view>

#include "report/status_input.h"

namespace report {

// The page, UTF-8, ending with a line feed. Text from the node's files is
// converted from the code page and escaped, so that no name, subject or
// file name can become markup.
std::string BuildHtmlReport(const StatusInput& input);

// `text` with &, <, >, " and ' written as character references.
std::string HtmlEscape(std::string_view text);

}  // namespace report

#endif  // TALLY_REPORT_HTML_REPORT_H_
