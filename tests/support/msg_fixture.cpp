#include "tests/support/msg_fixture.h"

#include <cstdio>
#include <vector>

#include "common/endian.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

std::string MsgBytes(const MsgSpec& spec) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char date[32];
  std::snprintf(date, sizeof date, "%02d %s %02d  12:00:00", spec.day % 100,
                kMonths[(spec.month + 11) % 12], spec.year % 100);
  // The FTS-0001 header, written here field by field rather than through
  // the program's own encoder, so that the reader is tested against an
  // independent layout.
  std::vector<std::uint8_t> out;
  common::ByteWriter w(&out);
  w.FixedString(spec.from, 36);
  w.FixedString(spec.to, 36);
  w.FixedString(spec.subject, 72);
  w.FixedString(date, 20);
  w.U16(0);  // timesRead
  w.U16(spec.dest_node);
  w.U16(spec.orig_node);
  w.U16(0);  // cost
  w.U16(spec.orig_net);
  w.U16(spec.dest_net);
  w.Zeros(8);  // the two reserved 32-bit fields
  w.U16(0);    // replyTo
  w.U16(spec.attribute);
  w.U16(0);  // nextReply
  std::string bytes(out.begin(), out.end());
  for (const std::string& kludge : spec.kludges) bytes += "\x01" + kludge + "\r";
  bytes += spec.text;
  if (spec.pad_to != 0) bytes.resize(spec.pad_to, '\0');
  return bytes;
}

void WriteMsg(const std::string& host_path, const MsgSpec& spec) {
  WriteHostFile(host_path, MsgBytes(spec));
  SetHostMtime(host_path, spec.year, spec.month, spec.day);
}

std::string Le16Bytes(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

}  // namespace testing_support
