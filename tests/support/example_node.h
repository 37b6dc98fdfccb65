// Copies of the example node that the project bundles (examples/), for the
// end-to-end tests.
#ifndef TALLY_TESTS_SUPPORT_EXAMPLE_NODE_H_
#define TALLY_TESTS_SUPPORT_EXAMPLE_NODE_H_

#include <string>

namespace testing_support {

// Which outbounds the copy's tally.ctl names.
enum class ExampleOutbounds {
  kDefault,     // T-Mail's alone: the Outbound lines are dropped
  kWithBinkley  // tally.ctl as bundled, its BinkleyTerm-style outbound included
};

// Copies examples/ of the source tree into the existing directory `dest`.
void CopyExampleNode(const std::string& dest, ExampleOutbounds outbounds = ExampleOutbounds::kDefault);

}  // namespace testing_support

#endif  // TALLY_TESTS_SUPPORT_EXAMPLE_NODE_H_
