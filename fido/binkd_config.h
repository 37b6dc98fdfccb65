// Reads binkd's configuration file for the places of its outbound: the
// outbound root of each domain, the directories of file boxes, the outboxes
// of single nodes and whether the outbounds are Amiga-style. Included files
// are read in place.
#ifndef TALLY_FIDO_BINKD_CONFIG_H_
#define TALLY_FIDO_BINKD_CONFIG_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fido/address.h"
#include "platform/env.h"

namespace fido {

// "domain NAME PATH DEFZONE": an outbound root and the zone it holds.
struct BinkdDomain {
  std::string name;
  std::string path;
  std::uint16_t default_zone = 0;
};

// "node ADDR ... OBOX": the outbox of one node, from which binkd sends
// every file to that node.
struct BinkdNodeBox {
  FidoAddress address;  // zone, net and node filled in from the first address
  std::string obox;
  char flavour = '-';  // the outbox's flavour letter as written (i c d o f h), or '-'
};

struct BinkdConfig {
  std::vector<BinkdDomain> domains;   // in the order met
  std::vector<std::string> box_dirs;  // "filebox" and "brakebox" values
  // The "filebox" values: T-Mail-style boxes, whose short names
  // (024SS001.00, 024SS003.00H) are read there as well as the long ones.
  std::vector<std::string> short_box_dirs;
  // Nodes with an outbox, in the order first met; a later node line for the
  // same address replaces the outbox, and the flavour when it gives one.
  std::vector<BinkdNodeBox> node_boxes;
  bool aso = false;  // "aso": the domains' outbounds hold Amiga-style names
};

// Deepest nesting of "include" lines: the file that tally.ctl names reads
// files of up to this many levels below it.
inline constexpr int kMaxIncludeDepth = 8;

// The words of one line: separated by blanks or tabs; a word starting with
// a double quote runs to the next double quote (the quotes dropped) and may
// hold blanks; a word starting with "#" begins a comment that ends the
// line.
std::vector<std::string> SplitBinkdWords(std::string_view line);

// `word` with binkd's environment references put in: "%NAME%" becomes the
// value of NAME (the name upper-cased, as binkd looks it up; nothing when
// it is unset), "%%" becomes "%". A "%" with no name after it stays.
std::string ExpandBinkdVars(platform::Env& env, std::string_view word);

// Parses a node address as binkd's node lines write it:
// [[zone:]net/]node[.point][@domain], or [[zone:]net/].point. The parts
// left out are taken from `main` (the node's first address); without it
// only a full zone:net/node address parses.
bool ParseBinkdAddress(std::string_view text, const FidoAddress* main, FidoAddress* address);

// Reads `path` and the files it includes ("include FILE", relative to the
// directory of the including file). Keywords are matched in any letter
// case; "domain NAME alias-for OTHER", node lines that give neither an
// outbox nor the flavour of one given before, and every other keyword are
// passed over. The paths of domain, filebox,
// brakebox, include and node lines have their %NAME% references put in.
// Ends the run with "Error reading mailer CTL." (the reason in the detail)
// when `path` cannot be read; every other error is "Error in FILE line N:
// WHAT." for the line at fault: an included file that cannot be read, an
// include loop, includes nested deeper than kMaxIncludeDepth, a domain line
// without its path or with a zone that is not a number 1 to 65535, and a
// node line with an outbox whose address or flavour cannot be read.
BinkdConfig ReadBinkdConfig(platform::Env& env, std::string_view path);

}  // namespace fido

#endif  // TALLY_FIDO_BINKD_CONFIG_H_
