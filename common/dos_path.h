// Text helpers for DOS-style paths as tally.ctl and the mailers write them
// ("\" or "/" between components, maybe a drive letter). They never ask the
// host anything.
#ifndef TALLY_COMMON_DOS_PATH_H_
#define TALLY_COMMON_DOS_PATH_H_

#include <string>
#include <string_view>

namespace common {

// `dir` with a "\" added unless it already ends in "\" or "/".
std::string WithSeparator(std::string_view dir);

// The directory part of `path` with its separator ("\", "/" or a drive's
// ":"); empty for a bare name.
std::string_view DirOf(std::string_view path);

}  // namespace common

#endif  // TALLY_COMMON_DOS_PATH_H_
