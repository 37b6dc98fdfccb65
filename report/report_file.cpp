#include "report/report_file.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/fatal_error.h"

namespace report {

namespace {

constexpr char kWriteError[] = "Error writing report file.";

}  // namespace

void WriteReportFile(platform::Env& env, std::string_view file_name, const Report& report) {
  env.WriteLine("Reporting to " + std::string(file_name) + "...");

  // The whole report goes out in one write, 82 bytes or fewer a line.
  std::string text;
  for (const std::string& line : report.body()) {
    text += line;
    text += "\r\n";
  }

  std::unique_ptr<platform::File> file;
  const platform::Status created = env.Create(file_name, &file);
  if (!created.ok()) common::FatalError(kWriteError, common::PathDetail(file_name, created.message));
  const platform::Status written =
      file->Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  // Close on every path; a close that fails (data still buffered) loses
  // the report as surely as a failed write.
  const platform::Status closed = file->Close();
  if (!written.ok() || !closed.ok()) {
    common::FatalError(kWriteError, common::PathDetail(file_name, (written.ok() ? closed : written).message));
  }
}

}  // namespace report
