// Saves a report as a text file: lines 1 to LineCount, each with CR LF.
#ifndef TALLY_REPORT_REPORT_FILE_H_
#define TALLY_REPORT_REPORT_FILE_H_

#include <string_view>

#include "platform/env.h"
#include "report/report_lines.h"

namespace report {

// Writes "Reporting to <file_name>..." and the file. Ends the run with
// "Error writing report file." when it cannot be created, written or
// closed.
void WriteReportFile(platform::Env& env, std::string_view file_name, const ReportLines& lines);

}  // namespace report

#endif  // TALLY_REPORT_REPORT_FILE_H_
