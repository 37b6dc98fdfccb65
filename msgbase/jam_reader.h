// Reads a whole JAM base from the bytes of its files, through the index as
// readers do, checking every field that leads somewhere. For checks of
// bases that postings leave (tests, fuzzing), not for the run itself.
#ifndef TALLY_MSGBASE_JAM_READER_H_
#define TALLY_MSGBASE_JAM_READER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/jam_format.h"

namespace msgbase {

struct JamReadMessage {
  JamMessageHeader header;
  std::string text;
};

struct JamContents {
  JamBaseHeader base;
  std::vector<JamReadMessage> messages;  // in index order, deleted ones left out
  std::string error;                     // empty when every record reads
};

// Reads every index record: one of FFFFFFFF hex in both fields, or one
// whose header carries the deleted bit, is skipped; any other must lead to
// a message header inside the header file with the record's number, the
// CRC of its receiver's name (unless `check_name_crc` is false), and a
// text inside the text file. The first record that does not gives `error`
// (the messages before it are kept).
JamContents ReadJamBase(std::string_view jhr, std::string_view jdt, std::string_view jdx,
                        bool check_name_crc = true);

// The data of the first subfield `id` of `header`; empty when it has none.
std::string FindJamSubfield(const JamMessageHeader& header, std::uint16_t id);
// The data of every subfield `id`, in order.
std::vector<std::string> FindJamSubfields(const JamMessageHeader& header, std::uint16_t id);

}  // namespace msgbase

#endif  // TALLY_MSGBASE_JAM_READER_H_
