// The files of BinkleyTerm-style and Amiga-style outbounds, once their
// names have told whose they are: NetMail packets, flow files with the
// files they name, and file requests, added to a link's totals.
#ifndef TALLY_OUTBOUND_OUT_FILES_H_
#define TALLY_OUTBOUND_OUT_FILES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "fido/address.h"
#include "results/health.h"
#include "results/link_table.h"
#include "outbound/style_names.h"
#include "platform/env.h"

namespace outbound {

// The attributes of the files that the outbound scans list.
inline constexpr std::uint8_t kOutFileMask = platform::kAllFiles;
// The same, for listings whose entries go to AccountOutFile: it looks up
// the size and date of only the files that count.
inline constexpr std::uint8_t kOutNamesMask = kOutFileMask | platform::kListNamesOnly;

// The DOS packed date of the entry's last write; years before 1980 or
// after 2107 give the first or last date that the packed form holds.
std::int32_t EntryDate(const platform::DirEntry& entry);

// True for the outcomes of a listing or lookup that found nothing because
// nothing is there: no match, no such file, no such directory.
bool NothingThere(platform::Code code);

// Ends the run with "Error scanning <path>.", and on standard error the
// path, its host path and why (`failed`), as for the NetMail directory.
[[noreturn]] void ScanError(std::string_view path, const platform::Status& failed);

// Hands `fn` the paths that the text of a flow file names, in order, each
// as a view into `text`. A line ends with LF (a CR before it is dropped).
// Empty lines and lines starting with "~" (sent already), "!" or ";" name
// nothing; one leading "^", "-", "#" or "@" (what to do with the file
// after sending) is dropped.
template <typename Fn>
void ForEachFlowFilePath(std::string_view text, Fn fn) {
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const char first = line.front();
    if (first == '~' || first == '!' || first == ';') continue;
    if (first == '^' || first == '-' || first == '#' || first == '@') line.remove_prefix(1);
    if (!line.empty()) fn(line);
  }
}

// Adds the file `path`, listed as `entry`, of `kind` to the link of
// `address`: a packet's size to NetMail, a request's to Files; a packet's
// or flow file's date lowers the link's OldestDate. Each file that a flow
// file names is looked up as an attached file is: its size goes to ArcMail
// when its name is a bundle's (whose date then also lowers OldestDate),
// else to Files; a missing file adds nothing. Ends the run with "Error
// checking <path>." when a named file cannot be looked up and "Error
// reading <path>." when the flow file cannot be read. kOther adds nothing.
// In `health`, a named file that is not there is a missing attachment,
// and one that is there is noted for the orphan search.
// An entry of a names-only listing (not `described`) is looked up first.
// Every item counted (the packet, request or flow file, each file a flow
// file names) goes into the link's item ages in the flavour that the
// extension of `path` gives (OutFlavour), dated by its last write.
void AccountOutFile(platform::Env& env, const std::string& path, const platform::DirEntry& entry,
                    OutFileKind kind, const fido::FidoAddress& address, results::LinkTable& table, results::HealthSink& health);

}  // namespace outbound

#endif  // TALLY_OUTBOUND_OUT_FILES_H_
