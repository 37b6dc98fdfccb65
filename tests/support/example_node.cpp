#include "tests/support/example_node.h"

#include <filesystem>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace testing_support {

void CopyExampleNode(const std::string& dest, ExampleOutbounds outbounds) {
  std::filesystem::copy(TALLY_SOURCE_DIR "/examples", dest, std::filesystem::copy_options::recursive);
  if (outbounds == ExampleOutbounds::kWithBinkley) return;
  // The runs that the default tests check name no outbound beyond the
  // mailer's own.
  const std::string ctl_path = dest + "/tally.ctl";
  const std::string ctl = ReadHostFile(ctl_path);
  std::string kept;
  for (std::size_t at = 0; at < ctl.size();) {
    const std::size_t end = std::min(ctl.find('\n', at), ctl.size() - 1) + 1;
    const std::string_view line(ctl.data() + at, end - at);
    if (!line.starts_with("Outbound ")) kept += line;
    at = end;
  }
  WriteHostFile(ctl_path, kept);
}

}  // namespace testing_support
