// Feeds arbitrary bytes to the mailer control file reader, as both mailers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/fatal_error.h"
#include "fido/mailer_ctl.h"

namespace {

void Check(std::string_view text, fido::MailerKind mailer) {
  try {
    const fido::MailerPaths p = fido::ParseMailerCtl(text, mailer);
    if (p.NetMailDir.empty() || p.NetMailDir.back() != '\\') __builtin_trap();
    if (!p.FileBoxDir.empty() && p.FileBoxDir.back() != '\\') __builtin_trap();
  } catch (const common::Fatal& f) {
    if (f.message != "NetMail variable not specified.") __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(text, fido::MailerKind::kTMail);
  Check(text, fido::MailerKind::kSfMail);
  return 0;
}
