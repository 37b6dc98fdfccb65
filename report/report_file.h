// Saves a report as a text file: the lines of its body, each followed by
// CR LF, as the bytes they are; the message tail is not written.
#ifndef TALLY_REPORT_REPORT_FILE_H_
#define TALLY_REPORT_REPORT_FILE_H_

#include <string_view>

#include "platform/env.h"
#include "report/report.h"

namespace report {

// Writes "Reporting to <file_name>..." and then the file, replacing an
// existing one. Ends the run through FatalError with "Error writing report
// file." when the file cannot be created, written or closed.
void WriteReportFile(platform::Env& env, std::string_view file_name, const Report& report);

}  // namespace report

#endif  // TALLY_REPORT_REPORT_FILE_H_
