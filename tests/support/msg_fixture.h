// Builds stored messages (*.msg, FTS-0001) from fields and writes them to
// the host, so that tests can lay out a NetMail directory byte for byte.
#ifndef TALLY_TESTS_SUPPORT_MSG_FIXTURE_H_
#define TALLY_TESTS_SUPPORT_MSG_FIXTURE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct MsgSpec {
  std::string from = "Sysop";
  std::string to = "Link";
  std::string subject = "Hello";
  std::uint16_t orig_net = 5020, orig_node = 1;
  std::uint16_t dest_net = 5020, dest_node = 2;
  std::uint16_t attribute = 0;  // FTS-0001 bits: 0x0008 Sent, 0x0010 FileAttached
  // Kludge lines without the leading ^A, e.g. "INTL 2:5020/2 2:5020/1";
  // each is written as ^A, the line and a CR.
  std::vector<std::string> kludges;
  // The bytes after the kludge lines, as they stand (end lines with "\r").
  std::string text;
  // When not 0, the file is cut or padded with NUL bytes to exactly this
  // many bytes.
  std::size_t pad_to = 0;
  // The file's last-write date (local time, noon).
  int year = 1997, month = 10, day = 1;
};

// The bytes of the message: the 190-byte header, the kludge lines, the text.
std::string MsgBytes(const MsgSpec& spec);

// Writes the message to host file `host_path` (making its directories) and
// dates it. Throws std::runtime_error when the file cannot be written.
void WriteMsg(const std::string& host_path, const MsgSpec& spec);

// The two bytes of `v`, least significant first.
std::string Le16Bytes(std::uint16_t v);

}  // namespace testing_support

#endif  // TALLY_TESTS_SUPPORT_MSG_FIXTURE_H_
