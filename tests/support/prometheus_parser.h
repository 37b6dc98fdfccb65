// A strict parser of Prometheus' text exposition format (version 0.0.4)
// for the tests of the metrics file: metric and label names by their
// grammar, label values with only the \\, \" and \n escapes, values as
// Go's float syntax allows them, at most one HELP and one TYPE per family
// and both before its samples, the samples of a family together, no
// sample twice, no empty line, a line feed after the last line.
#ifndef TALLY_TESTS_SUPPORT_PROMETHEUS_PARSER_H_
#define TALLY_TESTS_SUPPORT_PROMETHEUS_PARSER_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct PromSample {
  std::string name;
  std::map<std::string, std::string> labels;
  std::string value;       // as written
  bool timestamp = false;  // the sample carries a time stamp
};

struct PromFamily {
  std::string name;
  std::string help;  // unescaped
  std::string type;  // counter, gauge, histogram, summary or untyped
  std::vector<PromSample> samples;
};

// Parses `text`; false with `*error` naming the line on any fault.
bool ParsePrometheusText(std::string_view text, std::vector<PromFamily>* families, std::string* error);

// The value of the sample of `family` whose labels are `labels`; the
// sample must exist once.
const PromSample* FindSample(const std::vector<PromFamily>& families, std::string_view family,
                             const std::map<std::string, std::string>& labels);

}  // namespace testing_support

#endif  // TALLY_TESTS_SUPPORT_PROMETHEUS_PARSER_H_
