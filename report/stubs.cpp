#include "report/layout.h"
#include "report/report_file.h"
#include "report/sorting.h"
#include "report/summary.h"
#include "report/top_low_ten.h"

namespace report {
bool AddressAfter(const fido::FidoAddress&, const fido::FidoAddress&) { return false; }
bool SizeAfter(const outbound::LinkTotals&, const outbound::LinkTotals&) { return false; }
void SortLinks(outbound::LinkTable&, bool) {}
std::int64_t ComputeGrandTotal(const outbound::LinkTable&) { return 0; }
std::string DateLine(const platform::LocalTime&) { return {}; }
void BuildSummary(const outbound::LinkTable&, std::int64_t, const platform::LocalTime&, std::string_view,
                  ReportLines&) {}
void BuildTopLowTen(const outbound::LinkTable&, std::int64_t, std::string_view, ReportLines&) {}
void WriteReportFile(platform::Env&, std::string_view, const ReportLines&) {}
}  // namespace report
