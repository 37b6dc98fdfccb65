// Reads binkd's configuration file for the places of its outbound: the
// outbound root of each domain and the directories of long-named file
// boxes. Included files are read in place.
#ifndef TALLY_FIDO_BINKD_CONFIG_H_
#define TALLY_FIDO_BINKD_CONFIG_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace fido {

// "domain NAME PATH DEFZONE": an outbound root and the zone it holds.
struct BinkdDomain {
  std::string name;
  std::string path;
  std::uint16_t default_zone = 0;
};

struct BinkdConfig {
  std::vector<BinkdDomain> domains;    // in the order met
  std::vector<std::string> box_dirs;   // "filebox" and "brakebox" values
};

// Deepest nesting of "include" lines: the file that tally.ctl names reads
// files of up to this many levels below it.
inline constexpr int kMaxIncludeDepth = 8;

// The words of one line: separated by blanks or tabs; a word starting with
// a double quote runs to the next double quote (the quotes dropped) and may
// hold blanks; a word starting with "#" begins a comment that ends the
// line.
std::vector<std::string> SplitBinkdWords(std::string_view line);

// Reads `path` and the files it includes ("include FILE", relative to the
// directory of the including file). Keywords are matched in any letter
// case; "domain NAME alias-for OTHER" and every other keyword are passed
// over. Ends the run with "Error reading mailer CTL." when `path` cannot
// be read, "Error reading <file>." for an included file, "Include loop at
// <file>." when a file includes itself, directly or not, "Includes nested
// too deep at <file>." below kMaxIncludeDepth levels, and "Error in domain
// <name>." when a domain line lacks its path or its zone is not a number
// 1..65535.
BinkdConfig ReadBinkdConfig(platform::Env& env, std::string_view path);

}  // namespace fido

#endif  // TALLY_FIDO_BINKD_CONFIG_H_
