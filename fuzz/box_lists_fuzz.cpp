// The "TOBESENT.$$$" list and the substitution list on arbitrary text. The
// input is split at its first NUL byte (or its middle): the first part
// becomes the list file of a box, the second the substitution list. The
// scan must not crash, must end only through the run's fatal error, and
// may add at most one link for the box and one per list line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/fatal_error.h"
#include "fuzz/fuzz_dir.h"
#include "outbound/file_boxes.h"
#include "platform/test_env.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = fuzz::ScratchDir();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t split = bytes.find('\0');
  if (split == std::string_view::npos) split = size / 2;
  const std::string_view list = bytes.substr(0, split);
  const std::string_view subst = split < size ? bytes.substr(split + 1) : std::string_view();
  fuzz::WriteFile(dir + "/boxes/024SS001.00/TOBESENT.$$$", list);
  fuzz::WriteFile(dir + "/boxes/024SS001.00/0000FFFE.MO0", "bundle");
  fuzz::WriteFile(dir + "/t-mail/subst.lst", subst);

  platform::TestEnv env(dir);
  fido::MailerPaths paths;
  paths.FileBoxDir = "BOXES\\";
  paths.SubstList = "subst.lst";
  paths.SysPath = "T-MAIL\\";
  outbound::LinkTable table;
  try {
    outbound::ScanFileBoxes(env, paths, {2, 5020, 1, 0}, table);
  } catch (const common::Fatal& f) {
    if (f.message != "Error scaning FileBoxes.") __builtin_trap();
  }
  std::size_t lines = 1;
  for (char c : subst) lines += (c == '\r' || c == '\n');
  if (table.Count() < 1 || table.Count() > lines + 1) __builtin_trap();
  if (!(table.Links()[0].Address == fido::FidoAddress{2, 5020, 1, 0})) __builtin_trap();
  if (table.Links()[0].ArcMail < 6) __builtin_trap();

  fido::FidoAddress a{9, 9, 9, 9};
  const fido::FidoAddress before = a;
  if (!outbound::ParseSubstAddress(subst, {2, 5020, 1, 0}, &a) && !(a == before)) __builtin_trap();
  return 0;
}
