// Reads a husky fidoconfig file (the one configuration that hpt, htick and
// their helpers share) for the node's addresses, the places of its
// outbound and the settings of its links, after the file's own
// preprocessor (fidoconfig_lines.h).
#ifndef TALLY_FIDO_FIDOCONFIG_H_
#define TALLY_FIDO_FIDOCONFIG_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fido/address.h"
#include "fido/fidoconfig_lines.h"
#include "platform/env.h"

namespace fido {

// "BundleNameStyle": how the tosser names the mail bundles it makes.
enum class BundleNameStyle { kUnset, kTimeStamp, kAddrDiff, kAddrDiffAlways, kAmiga, kAddrsCrc32, kAddrsCrc32Always };

// A link's flavour for one kind of mail; kUnset when not given.
enum class LinkFlavour { kUnset, kNormal, kHold, kCrash, kDirect, kImmediate };

// One "Link" block, with what "LinkDefaults" gave it before its own lines.
struct FidoLink {
  std::string name;      // the rest of the "Link" line
  FidoAddress aka;       // "Aka"
  bool has_aka = false;  // false: the block has no Aka line
  std::string file_box;  // "FileBox" as written; empty: none
  bool file_box_always = false;
  LinkFlavour netmail_flavour = LinkFlavour::kUnset;   // "NetmailFlavour", or "Flavour"
  LinkFlavour echomail_flavour = LinkFlavour::kUnset;  // "EchomailFlavour", or "Flavour"
  LinkFlavour fileecho_flavour = LinkFlavour::kUnset;  // "FileEchoFlavour", or "Flavour"
  bool echo_paused = false;                            // "Pause", "Pause earea"
  bool file_paused = false;                            // "Pause", "Pause farea"
  std::uint16_t auto_pause_days = 0;                   // "AutoPause"; 0: none
  // Where the "Link" line stands, for messages.
  std::string file;
  int line = 0;
};

// Paths are kept as written after variables are put in; empty when the
// keyword is not given.
struct FidoConfig {
  std::vector<FidoAddress> addresses;  // "Address" lines in order: the first is the main address
  std::string outbound;                // BinkleyTerm-style root of the main zone
  BundleNameStyle bundle_name_style = BundleNameStyle::kUnset;
  bool separate_bundles = false;
  std::string file_boxes_dir;  // boxes named z.n.f.p and z.n.f.p.h
  std::string temp_outbound;
  std::string tic_outbound;     // htick
  std::string busy_file_dir;    // htick
  std::vector<FidoLink> links;  // in the order of their "Link" lines
};

// How the file is read.
struct FidoConfigOptions {
  // The value of the predefined variable [OS] ("UNIX", "WIN", "OS/2",
  // "MSDOS"), for "if [OS]==..." lines.
  std::string os = "UNIX";
};

// Reads `path` and the files it includes through ReadFidoLines (which
// says how the file is preprocessed and how that fails). Keywords are
// matched in any letter case; those not in FidoConfig are passed over.
// Besides the preprocessor's errors, ends the run with "Error in FILE line
// N: WHAT." for a keyword without its value or with a value it does not
// take, a path keyword given twice (outside the branches of an if), a link
// keyword outside a Link or LinkDefaults block, and an AutoPause that is
// not a number 0 to 65535.
FidoConfig ReadFidoConfig(platform::Env& env, std::string_view path, const FidoConfigOptions& options = {});

// Where the husky tools look when no file is named, after $FIDOCONFIG.
inline constexpr std::string_view kFidoConfigPlaces[] = {"/etc/fido/config", "/usr/local/etc/fido/config"};

// The fidoconfig file that the husky tools read when none is named: the
// file that $FIDOCONFIG names, else the first of `places`, else the file
// "config" in the directory of $FIDOCONFIG's file, whichever can be opened
// first; empty when none can.
std::string FindFidoConfig(platform::Env& env, std::span<const std::string_view> places = kFidoConfigPlaces);

}  // namespace fido

#endif  // TALLY_FIDO_FIDOCONFIG_H_
