// Test side: what other programs do with a Squish base, on the bytes of its
// two files. A reader that walks the message chain, a writer that appends
// the way the Unix message base library does (trusting the base header's
// LastFrame and EndOfData, never reading the rest), and a check that the
// chain, the index, the counts and EndOfData agree.
#ifndef TALLY_TESTS_SUPPORT_SQUISH_CHAIN_MODEL_H_
#define TALLY_TESTS_SUPPORT_SQUISH_CHAIN_MODEL_H_

#include <string>
#include <vector>

namespace testing_support {

// The messages met following NextFrame from FirstFrame: each frame's
// MessageLength bytes after its header. The walk stops at 0, at a frame
// met before, at a frame that is no message frame inside the file, or at
// a message that passes the end of the file.
std::vector<std::string> WalkMessageChain(const std::string& data);

// Appends `message` as a chain-walking writer does: a frame at EndOfData
// (the data file grows when needed), linked from LastFrame's NextFrame (or
// as FirstFrame), an index record at 12 x MessageCount, and the header's
// counts, NextUid, LastFrame and EndOfData.
void AppendAsChainWriter(std::string& data, std::string& index, const std::string& message);

// "" when the forward chain from FirstFrame runs through MessageCount
// message frames, each the one that index record k names, each naming the
// one before as its PrevFrame and ending by EndOfData, up to LastFrame;
// otherwise what disagrees.
std::string ChainDisagreement(const std::string& data, const std::string& index);

// Whether the Unix message base library opens the base: its check of the
// base header (HeaderLength 256..1023, MessageCount equal to
// HighestMessage, at most a million and at most NextUid + 1 as a 32-bit
// sum, the four frame ends at most EndOfData, EndOfData not 0).
bool LibraryOpens(const std::string& data);

}  // namespace testing_support

#endif  // TALLY_TESTS_SUPPORT_SQUISH_CHAIN_MODEL_H_
