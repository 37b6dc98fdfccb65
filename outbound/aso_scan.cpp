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
    fido::FidoAddress address;
    if (dot == std::string_view::npos || !ParseDottedAddress(name.substr(0, dot), &address)) return true;
    const std::string_view ext = name.substr(dot + 1);
    AccountOutFile(env, prefix + entry.name, entry, ClassifyOutExt(ext), address, table, health);
    return true;
  });
  if (!s.ok() && s.code != platform::Code::kNoMatch) ScanError(dir);
}

}  // namespace outbound
