// Writes Squish message bases for the posting benchmark: a data file
// (".sqd": 256-byte base header, then one frame per message, a 28-byte
// frame header and the message) and an index file (".sqi": 12 bytes per
// message), all messages in one chain, no free frames.
#ifndef TALLY_BENCH_SQUISH_GEN_H_
#define TALLY_BENCH_SQUISH_GEN_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace bench {

// Writes `base_path`.sqd and `base_path`.sqi holding `messages` messages
// (0 gives a base with a header and no messages), replacing existing
// files. With `free_frames`, that many free frames of 64 to 575 bytes (too
// small for a report) stand in the free chain, in file order, one after
// each message while messages last and the rest at the end, as deleted
// messages leave them. False with *error set when a file cannot be written.
bool WriteSquishBase(const std::string& base_path, int messages, unsigned seed, std::string* error,
                     int free_frames = 0);

// The Squish index hash of a name (up to its first zero byte).
std::uint32_t SquishHash(std::string_view name);

}  // namespace bench

#endif  // TALLY_BENCH_SQUISH_GEN_H_
