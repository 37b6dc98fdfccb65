#include "outbound/aso_scan.h"

#include "common/dos_path.h"
#include "outbound/out_files.h"
#include "outbound/style_names.h"

namespace outbound {

void ScanAsoDir(platform::Env& env, std::string_view dir, results::LinkTable& table, results::HealthSink& health) {
  const std::string prefix = common::WithSeparator(dir);
  const platform::Status s = platform::ForEachEntry(env, prefix + "*.*", kOutNamesMask, [&](const platform::DirEntry& entry) {
    const std::string_view name = entry.name;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return true;
    // The extension first: the address of a file that counts for nothing
    // is not parsed.
    const OutFileKind kind = ClassifyOutExt(name.substr(dot + 1));
    fido::FidoAddress address;
    if (kind == OutFileKind::kOther || !ParseDottedAddress(name.substr(0, dot), &address)) return true;
    AccountOutFile(env, prefix + entry.name, entry, kind, address, table, health);
    return true;
  });
  if (!s.ok() && s.code != platform::Code::kNoMatch) ScanError(dir, s);
}

}  // namespace outbound
