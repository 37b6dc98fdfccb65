// Names that the BinkleyTerm-style and Amiga-style outbounds and long file
// boxes share: numbers written in hex or decimal inside a name, and what
// the extension of an outbound file says it is. Letter case never matters.
#ifndef TALLY_OUTBOUND_STYLE_NAMES_H_
#define TALLY_OUTBOUND_STYLE_NAMES_H_

#include <cstdint>
#include <string_view>

#include "fido/address.h"
#include "results/item_ages.h"

namespace outbound {

// What an outbound file is, by its three-letter extension.
enum class OutFileKind {
  kOther,    // not counted: busy and hold flags, bundles lying about, ...
  kNetMail,  // ?UT: a NetMail packet
  kFlow,     // ?LO: a flow file naming the files to send
  kRequest,  // REQ: a file request
};

// The kind of the extension `ext` (without its dot): "OUT", "IUT", "CUT",
// "DUT", "HUT" are packets; "FLO", "ILO", "CLO", "DLO", "HLO" flow files;
// "REQ" a request; anything else kOther. Any letter case.
OutFileKind ClassifyOutExt(std::string_view ext);

// The flavour that the first letter of a packet's or flow file's extension
// gives: "O" and "F" normal, "C" crash, "D" direct, "H" hold, "I"
// immediate, any letter case; anything else (a request) normal.
results::Flavour OutFlavour(std::string_view ext);

// Reads `digits` as a hexadecimal number of 1 to 8 digits, any case.
bool ParseHexName(std::string_view digits, std::uint32_t* value);

// Reads `digits` as a decimal number 0..65535 made of digits only.
bool ParseDecimalPart(std::string_view digits, std::uint16_t* value);

// Reads "Z.N.F.P" (four decimal parts) into `address`.
bool ParseDottedAddress(std::string_view text, fido::FidoAddress* address);

}  // namespace outbound

#endif  // TALLY_OUTBOUND_STYLE_NAMES_H_
