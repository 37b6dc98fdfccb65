// Names that every outbound style reads the same way: the day codes that
// mark an ArcMail bundle, and box directories named by address in base-32
// digits. A style's scanner knows its own names beyond these.
#ifndef TALLY_OUTBOUND_NAMES_H_
#define TALLY_OUTBOUND_NAMES_H_

#include <array>
#include <string_view>

#include "fido/address.h"

namespace outbound {

// The day codes that begin the extension of an ArcMail bundle, Sunday
// first.
// The list of files to send that a file box may hold.
inline constexpr std::string_view kBoxListName = "TOBESENT.$$$";

inline constexpr std::array<std::string_view, 7> kArcMailDayCodes = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// Names are judged as the mailer sees them: its file system ignores letter
// case, so every test here does too, whatever case the host stores.

// True when the extension of `name` (after the last "\" or ":") begins with
// a day code SU, MO, TU, WE, TH, FR or SA, in any letter case.
bool IsArcMailName(std::string_view name);

// The value 0..31 of a base-32 digit ("0".."9", "A".."V" in either
// case), or -1 for any other character.
int Base32Digit(char c);

// Decodes a box directory name ZZNNNFFF.PP or ZZNNNFFF.PPH (any letter
// case, "h" for the hold mark too): `base` is the
// part before the last dot, `ext` the rest with its dot. False when the
// name is not a box name; `address` may then hold a partial result.
bool DecodeBoxName(std::string_view base, std::string_view ext, fido::FidoAddress* address);

// DecodeBoxName on a whole directory name, split at its last dot.
bool DecodeBoxDirName(std::string_view name, fido::FidoAddress* address);

// True when a box directory name ends in the hold mark ("ZZNNNFFF.PPH").
bool IsHoldBoxName(std::string_view name);

}  // namespace outbound

#endif  // TALLY_OUTBOUND_NAMES_H_
