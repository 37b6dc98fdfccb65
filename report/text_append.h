// Numbers, addresses and dates appended to text in place, without a
// temporary string for each: the JSON report, the status page and the
// metrics write thousands of them for a large hub.
#ifndef TALLY_REPORT_TEXT_APPEND_H_
#define TALLY_REPORT_TEXT_APPEND_H_

#include <cstdint>
#include <string>

#include "fido/address.h"

namespace report {

// `value` in decimal, as std::to_string writes it.
void AppendInt(std::string& out, std::int64_t value);

// `value` in decimal with leading zeros up to `width` digits, more digits
// when it needs them (printf's "%0*u").
void AppendPadded(std::string& out, std::uint32_t value, int width);

// "Zone:Net/Node.Point", as fido::AddressText writes it.
void AppendAddress(std::string& out, const fido::FidoAddress& address);

// "YYYY-MM-DD" of a DOS packed date, as IsoDate writes it.
void AppendIsoDate(std::string& out, std::int32_t packed);

}  // namespace report

#endif  // TALLY_REPORT_TEXT_APPEND_H_
