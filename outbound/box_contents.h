// What waits in one file box directory: each file's bytes as ArcMail when
// its name is a bundle's, else as other files; a "TOBESENT.$$$" file is a
// list of further files to send, not a file to send itself.
#ifndef TALLY_OUTBOUND_BOX_CONTENTS_H_
#define TALLY_OUTBOUND_BOX_CONTENTS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "fido/address.h"
#include "results/health.h"
#include "results/item_ages.h"
#include "platform/env.h"

namespace outbound {

struct BoxSums {
  std::int64_t arc_mail = 0;
  std::int64_t files = 0;
  results::Flavour flavour = results::Flavour::kNormal;  // of every file of the box
  results::ItemAges ages;  // each file added, dated by its last write

  // Adds the file `entry` by its name (letter case ignored) as an item of
  // `kind`.
  void Add(const platform::DirEntry& entry, results::ItemKind kind);
};

// The text of a list file. A file that cannot be opened gives no text; one
// whose reading fails gives the lines read in full before the failure.
std::string ReadListText(platform::Env& env, const std::string& path);

// Calls `each` with every path that the list file `list_path` names, one
// per line, a first "#" or "^" dropped, empty lines passed over.
void ForEachListedPath(platform::Env& env, const std::string& list_path,
                       const std::function<void(const std::string& path)>& each);

// Calls `add` with the entry (name, size, date) of each file that the list file
// `list_path` names, one path per line, a first "#" or "^" dropped; paths
// not found are passed over, and one that cannot be looked up for another
// reason ends the run with "Error checking <path>.". A list that cannot be opened names nothing;
// one whose reading fails names what its lines read whole name.
// Each file found goes to `health` for the orphan search (not as a
// counted one: a list may name files anywhere), and each path that is not
// there (nor its directory) is a missing attachment of `link`, named in
// `list_path`. Either costs no lookup beyond the one each line gets.
void ForEachListedFile(platform::Env& env, const std::string& list_path,
                       const std::function<void(const platform::DirEntry& entry)>& add,
                       results::HealthSink& health, const fido::FidoAddress& link = {});

// Ends the run because box directory `box_dir` cannot be listed (`s`).
using BoxListingError = void (*)(const std::string& box_dir, const platform::Status& s);

// "Error scanning <box_dir>.", the separator at its end left out.
[[noreturn]] void BoxScanError(const std::string& box_dir, const platform::Status& s);

// Sums the files of box directory `box_dir` (ends with a separator) and of
// the "TOBESENT.$$$" list in it (one path per line, a first "#" or "^"
// dropped, paths not found ignored, other lookup failures fatal as
// ForEachListedFile says). An empty box holds nothing. Ends the run through
// `fail` (which must not return) when the box cannot be listed.
// The list's findings go to `health` as ForEachListedFile says,
// for the box's `link`. Every file counted is an item of `flavour`.
BoxSums SumBoxContents(platform::Env& env, const std::string& box_dir, results::HealthSink& health,
                       const fido::FidoAddress& link = {}, results::Flavour flavour = results::Flavour::kNormal,
                       BoxListingError fail = BoxScanError);

}  // namespace outbound

#endif  // TALLY_OUTBOUND_BOX_CONTENTS_H_
