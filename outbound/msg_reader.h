// Reads a NetMail message file (*.msg, FTS-0001) of the outbound into a
// MsgHeader: names, subject, attributes, the file's size and date, and the
// full destination and origin addresses, whose zone and point numbers come
// from the kludge lines (^AINTL, ^ATOPT, ^AFMPT, ^AMSGID:) at the start of
// the text.
#ifndef TALLY_OUTBOUND_MSG_READER_H_
#define TALLY_OUTBOUND_MSG_READER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fido/stored_msg.h"
#include "platform/env.h"

namespace outbound {

// How much of a message's text the kludge scan reads at most. Kludges stand
// at the start of the text; a block of them longer than this is not a
// message that anyone wrote, and a huge text without a CR costs no more
// than a small one.
inline constexpr std::uint64_t kMaxKludgeScan = 64 * 1024;

// Reads an open file through a buffer, so that a byte-by-byte scan costs
// one system call per kBufferSize bytes, and only as much of the file is
// read as the scan asks for. The reader sees at most `limit` bytes: a
// caller that knows the file's size passes it, so that reaching it needs
// no read that would only report the end.
class MsgFileReader {
 public:
  static constexpr std::size_t kBufferSize = 4096;

  explicit MsgFileReader(platform::File& file, std::uint64_t limit = UINT64_MAX) : file_(file), left_(limit) {}

  // Copies up to `n` bytes into `dst`; *done is less than `n` only at the
  // end of the file. Fails when the file cannot be read.
  platform::Status Read(std::uint8_t* dst, std::size_t n, std::size_t* done);
  // Whether the file has more bytes; fills the buffer to find out.
  platform::Status AtEnd(bool* at_end);
  // Reads one line: up to a CR (not kept) or the end of the file, keeping
  // its first `cap` bytes in `dst` (*size of them). *got is false when not
  // even one byte was left to read. Fails when the file cannot be read.
  platform::Status ReadLine(char* dst, std::size_t cap, std::size_t* size, bool* got);

 private:
  platform::Status Fill();

  platform::File& file_;
  std::array<std::uint8_t, kBufferSize> buf_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::uint64_t left_;  // bytes that the reader may still read
  bool eof_ = false;
};

// Reads the message file `path` into `header`, every field of it anew
// (a scan keeps one MsgHeader for all its messages). False when the file cannot
// be opened or read, is shorter than its 190-byte header, or ends right
// after it; `header` is then not to be used. The kludge scan ends, as at
// the end of the file, after kMaxKludgeScan bytes of text. Date is the file's last-write
// date in DOS packed form, kept within 1 January 1980 to 31 December 2107.
// When `listed` is given (the file's entry in a directory listing), its
// size and date are taken from there instead of being asked again (unless
// the listing left them unknown). On false, `why` (when given) receives the
// reason; it stays empty when the file is empty, which is no fault.
bool ReadMessage(platform::Env& env, const std::string& path, fido::MsgHeader* header,
                 const platform::DirEntry* listed = nullptr, std::string* why = nullptr);

}  // namespace outbound

#endif  // TALLY_OUTBOUND_MSG_READER_H_
