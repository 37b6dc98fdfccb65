// The run's figures in the text format that Prometheus' node_exporter
// reads from its textfile directory: bytes per link and kind, items per
// link and flavour, the age of each link's oldest item of any kind, the
// health counts, the mailer's busy flags, holds and tries, the outbound
// lint findings, when the run ended and how long it took. Base units
// (bytes, seconds), no time stamps on samples.
#ifndef TALLY_REPORT_PROMETHEUS_REPORT_H_
#define TALLY_REPORT_PROMETHEUS_REPORT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "report/status_input.h"

namespace report {

// The metrics, one family after the other, each with its HELP and TYPE
// lines; `run_seconds` is how long the run took.
std::string BuildPrometheusMetrics(const StatusInput& input, double run_seconds);

// Seconds since 1970-01-01 UTC of the local time `t`, `offset_minutes`
// east of UTC.
std::int64_t UnixSeconds(const platform::LocalTime& t, int offset_minutes);

// `text` as a label value: backslash, double quote and line feed escaped.
std::string PrometheusLabelValue(std::string_view text);

}  // namespace report

#endif  // TALLY_REPORT_PROMETHEUS_REPORT_H_
