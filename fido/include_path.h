// How the configuration readers follow "include" lines: where a named file
// is, and how a file is known on the chain of files being read.
#ifndef TALLY_FIDO_INCLUDE_PATH_H_
#define TALLY_FIDO_INCLUDE_PATH_H_

#include <string>
#include <string_view>

namespace fido {

// The path of the file `name` that `including_file` includes: `name` itself
// when it is absolute (starts with "/" or "\", or has a drive letter),
// else `name` in the directory of `including_file`.
std::string IncludedPath(std::string_view including_file, std::string_view name);

// The key by which a file is known on the include chain: letter case and
// the kind of separator do not tell files apart.
std::string IncludeKey(std::string_view path);

}  // namespace fido

#endif  // TALLY_FIDO_INCLUDE_PATH_H_
