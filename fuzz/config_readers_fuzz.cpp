// binkd's configuration and husky's fidoconfig, each read through its
// reader from up to three files: the input after its first byte, cut at NUL
// bytes, is the text of "c" (the file read), "a" and "b" (for includes).
// A read must either give a record whose values hold together or end the
// run with "Error in FILE line N: ..." naming one of the three files.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/fatal_error.h"
#include "fido/binkd_config.h"
#include "fido/fidoconfig.h"
#include "fuzz/check.h"
#include "fuzz/fuzz_dir.h"
#include "platform/test_env.h"

namespace {

using fuzz::Check;

bool Trimmed(std::string_view s) {
  return s.empty() || (s.front() != ' ' && s.front() != '\t' && s.back() != ' ' && s.back() != '\t');
}

// An include names its file as the sysop wrote it, and names are looked up
// in any letter case, so "A" names the file "a".
void CheckError(const common::Fatal& f) {
  bool named = false;
  for (const char* file : {"c", "a", "b", "A", "B"})
    named = named || f.message.starts_with(std::string("Error in ") + file + " line ");
  Check(named && f.message.ends_with("."));
}

}  // namespace

// The first byte: bit 0 chooses the reader (0 fidoconfig, 1 binkd).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string& dir = fuzz::ScratchDir();
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (const char* name : {"c", "a", "b"}) {
    const std::size_t cut = std::min(rest.find('\0'), rest.size());
    fuzz::WriteFile(dir + "/" + name, rest.substr(0, cut));
    rest.remove_prefix(std::min(cut + 1, rest.size()));
  }
  platform::TestEnv env(dir);
  try {
    if ((data[0] & 1) == 0) {
      const fido::FidoConfig config = fido::ReadFidoConfig(env, "c");
      for (const std::string* path : {&config.outbound, &config.file_boxes_dir, &config.temp_outbound,
                                      &config.tic_outbound, &config.busy_file_dir}) {
        Check(Trimmed(*path));
      }
      for (const fido::FidoLink& link : config.links) Check(!link.name.empty() && Trimmed(link.name) && link.line > 0);
    } else {
      const fido::BinkdConfig config = fido::ReadBinkdConfig(env, "c");
      for (const fido::BinkdDomain& domain : config.domains) Check(domain.default_zone != 0);
      Check(config.short_box_dirs.size() <= config.box_dirs.size());
    }
  } catch (const common::Fatal& f) {
    CheckError(f);
  }
  return 0;
}
