#include "outbound/msg_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "results/link_table.h"
#include "platform/test_env.h"
#include "tests/support/msg_fixture.h"
#include "tests/support/temp_dir.h"

namespace outbound {
namespace {

using fido::FidoAddress;
using testing_support::MsgSpec;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;
using testing_support::WriteMsg;

class MsgReaderTest : public ::testing::Test {
 protected:
  MsgReaderTest() : env_(dir_.path()) {}

  // Writes `spec` as m.msg and reads it back.
  bool Read(const MsgSpec& spec, fido::MsgHeader* header) {
    WriteMsg(dir_.Path("m.msg"), spec);
    return ReadMessage(env_, "m.msg", header);
  }

  ScopedTempDir dir_;
  platform::TestEnv env_;
};

TEST_F(MsgReaderTest, HeaderFieldsSizeAndDate) {
  MsgSpec spec;
  spec.from = "Sysop";
  spec.to = "Ivan Petrov";
  spec.subject = std::string(72, 'S');  // a full field has no NUL
  spec.attribute = 0x0191;
  spec.orig_net = 5020;
  spec.orig_node = 2;
  spec.dest_net = 5030;
  spec.dest_node = 7;
  spec.text = "Hello\r";
  spec.pad_to = 1234;
  spec.year = 1997;
  spec.month = 10;
  spec.day = 1;
  fido::MsgHeader h;
  ASSERT_TRUE(Read(spec, &h));
  EXPECT_EQ("Sysop", h.FromName);
  EXPECT_EQ("Ivan Petrov", h.ToName);
  EXPECT_EQ(std::string(72, 'S'), h.Subject);
  EXPECT_EQ(0x0191, h.Attribute);
  EXPECT_EQ((FidoAddress{0, 5030, 7, 0}), h.DestAddr);
  EXPECT_EQ((FidoAddress{0, 5020, 2, 0}), h.OrigAddr);
  EXPECT_EQ(1234u, h.Size);
  EXPECT_EQ(results::PackDate(1997, 10, 1), h.Date);
}

TEST_F(MsgReaderTest, DatesOutsideTheDosRangeAreKeptWithinIt) {
  const struct {
    int year, month, day;
    std::int32_t date;
  } cases[] = {
      {1979, 12, 31, results::PackDate(1980, 1, 1)},
      {1975, 6, 15, results::PackDate(1980, 1, 1)},
      {1980, 1, 1, results::PackDate(1980, 1, 1)},
      {2107, 12, 31, results::PackDate(2107, 12, 31)},
      {2110, 3, 4, results::PackDate(2107, 12, 31)},  // would wrap round to 1982
  };
  for (const auto& c : cases) {
    MsgSpec spec;
    spec.text = "x\r";
    spec.year = c.year;
    spec.month = c.month;
    spec.day = c.day;
    fido::MsgHeader h;
    ASSERT_TRUE(Read(spec, &h)) << c.year;
    EXPECT_EQ(c.date, h.Date) << c.year << "-" << c.month << "-" << c.day;
  }
}

// Kludges as they stand in the message text; the header always says
// origin 5020/2 and destination 5020/1.
TEST_F(MsgReaderTest, KludgesGiveZonesAndPoints) {
  const struct {
    const char* text;
    FidoAddress dest;
    FidoAddress orig;
  } cases[] = {
      {"\001INTL 2:5020/1 2:5020/2\r\001TOPT 3\r\001MSGID: 2:5020/2 12345678\rHello\r", {2, 5020, 1, 3}, {2, 5020, 2, 0}},
      // Without INTL the destination zone is the MSGID zone; without either it is 0.
      {"\001MSGID: 3:5020/2 12345678\rHello\r", {3, 5020, 1, 0}, {3, 5020, 2, 0}},
      {"Hello\r", {0, 5020, 1, 0}, {0, 5020, 2, 0}},
      // INTL decides the destination zone before and after MSGID.
      {"\001MSGID: 3:5020/2 1\r\001INTL 2:5020/1 3:5020/2\r", {2, 5020, 1, 0}, {3, 5020, 2, 0}},
      {"\001INTL 2:5020/1 3:5020/2\r\001MSGID: 3:5020/2 1\r", {2, 5020, 1, 0}, {3, 5020, 2, 0}},
      // The origin point: FMPT, or the MSGID point while it is still 0.
      {"\001MSGID: 2:5020/2.7 1a2b3c4d\r", {2, 5020, 1, 0}, {2, 5020, 2, 7}},
      {"\001FMPT 5\r\001MSGID: 2:5020/2.7 1a2b3c4d\r", {2, 5020, 1, 0}, {2, 5020, 2, 5}},
      {"\001MSGID: 2:5020/2.7 1a2b3c4d\r\001FMPT 5\r", {2, 5020, 1, 0}, {2, 5020, 2, 5}},
      {"\001MSGID: 2:5020/2.7\r", {2, 5020, 1, 0}, {2, 5020, 2, 0}},  // no blank after the point
      {"\001MSGID: 2:5020/2 1\r", {2, 5020, 1, 0}, {2, 5020, 2, 0}},
      {"\001MSGID: 12345678\r", {0, 5020, 1, 0}, {0, 5020, 2, 0}},  // no ":"
      {"\001MSGID: 2@fidonet:5020/2 1\r", {0, 5020, 1, 0}, {0, 5020, 2, 0}},
      // Numbers convert as a whole text; out of 0..65535 they give 0.
      {"\001TOPT 7\r", {0, 5020, 1, 7}, {0, 5020, 2, 0}},
      {"\001TOPT 7 \r", {0, 5020, 1, 0}, {0, 5020, 2, 0}},
      {"\001TOPT seven\r", {0, 5020, 1, 0}, {0, 5020, 2, 0}},
      {"\001TOPT $1F\r", {0, 5020, 1, 31}, {0, 5020, 2, 0}},
      {"\001TOPT 65535\r", {0, 5020, 1, 65535}, {0, 5020, 2, 0}},
      {"\001TOPT 65536\r", {0, 5020, 1, 0}, {0, 5020, 2, 0}},
      {"\001TOPT -1\r", {0, 5020, 1, 0}, {0, 5020, 2, 0}},
      {"\001TOPT\r", {0, 5020, 1, 0}, {0, 5020, 2, 0}},
      {"\001INTL 70000:5020/1 2:5020/2\r", {0, 5020, 1, 0}, {0, 5020, 2, 0}},
      {"\001INTL 2 5020/1\r", {0, 5020, 1, 0}, {0, 5020, 2, 0}},  // no ":"
      {"\001INTL:2:5020/1\r", {0, 5020, 1, 0}, {0, 5020, 2, 0}},
      // The kludge block ends at the first non-empty line without ^A.
      {"Hello\r\001TOPT 9\r", {0, 5020, 1, 0}, {0, 5020, 2, 0}},
      {"\001TOPT 3\rHello\r\001INTL 2:5020/1 2:5020/2\r", {0, 5020, 1, 3}, {0, 5020, 2, 0}},
      // CR LF: the second line begins with LF and ends the scan.
      {"\001TOPT 3\r\n\001INTL 2:5020/1 2:5020/2\r\n", {0, 5020, 1, 3}, {0, 5020, 2, 0}},
      // Empty lines do not end it, at the start or between kludges.
      {"\r\001TOPT 3\r", {0, 5020, 1, 3}, {0, 5020, 2, 0}},
      {"\001INTL 2:5020/1 2:5020/2\r\r\r\001TOPT 4\r", {2, 5020, 1, 4}, {0, 5020, 2, 0}},
      // The last kludge may end the file without a CR.
      {"\001TOPT 6", {0, 5020, 1, 6}, {0, 5020, 2, 0}},
  };
  for (const auto& c : cases) {
    MsgSpec spec;
    spec.orig_net = 5020;
    spec.orig_node = 2;
    spec.dest_net = 5020;
    spec.dest_node = 1;
    spec.text = c.text;
    fido::MsgHeader h;
    ASSERT_TRUE(Read(spec, &h)) << c.text;
    EXPECT_EQ(fido::AddressText(c.dest), fido::AddressText(h.DestAddr)) << c.text;
    EXPECT_EQ(fido::AddressText(c.orig), fido::AddressText(h.OrigAddr)) << c.text;
  }
}

TEST_F(MsgReaderTest, KludgeLineCountsOnItsFirst80Characters) {
  for (const std::size_t length : {79u, 80u, 81u, 300u}) {
    // ^A, TOPT, blanks, then the digit 7 as the line's last character.
    std::string line = "\001TOPT" + std::string(length - 6, ' ') + "7";
    ASSERT_EQ(length, line.size());
    MsgSpec spec;
    spec.text = line + "\r\001INTL 2:5020/1 2:5020/2\r";
    fido::MsgHeader h;
    ASSERT_TRUE(Read(spec, &h));
    EXPECT_EQ(length <= 80 ? 7 : 0, h.DestAddr.Point) << length;
    EXPECT_EQ(2, h.DestAddr.Zone) << length;  // the rest of the long line is skipped, not read as a line
  }
}

// Lines are read through a buffer of kBufferSize bytes: a kludge line that
// starts just before its end, or a long line that runs over it, reads as
// one line.
TEST_F(MsgReaderTest, KludgeLinesAcrossTheBufferEdge) {
  const std::size_t edge = MsgFileReader::kBufferSize;
  for (const std::size_t start : {edge - 90, edge - 8, edge - 1, edge, edge + 1}) {
    for (const std::size_t length : {8u, 80u, 200u}) {
      // A padding kludge line puts the TOPT line at file offset `start`.
      const std::size_t pad = start - fido::kStoredHeaderSize;
      std::string line = "\001TOPT" + std::string(length - 6, ' ') + "7";
      MsgSpec spec;
      spec.text = "\001PAD" + std::string(pad - 5, 'x') + "\r" + line + "\r\001INTL 2:5020/1 2:5020/2\r";
      fido::MsgHeader h;
      ASSERT_TRUE(Read(spec, &h)) << start << " " << length;
      EXPECT_EQ(length <= 80 ? 7 : 0, h.DestAddr.Point) << start << " " << length;
      EXPECT_EQ(2, h.DestAddr.Zone) << start << " " << length;
    }
  }
}

// One MsgHeader read again and again holds nothing of the message before.
TEST_F(MsgReaderTest, AHeaderReadAgainKeepsNothingOfTheLastMessage) {
  MsgSpec full;
  full.from = std::string(35, 'F');
  full.to = std::string(35, 'T');
  full.subject = std::string(71, 'S');
  full.attribute = 0x0010;
  full.kludges = {"INTL 3:5020/1 3:5020/2", "TOPT 7", "FMPT 8"};
  WriteMsg(dir_.Path("full.msg"), full);
  MsgSpec bare;
  bare.text = "no kludges\r";
  WriteMsg(dir_.Path("bare.msg"), bare);
  fido::MsgHeader reused, fresh;
  ASSERT_TRUE(ReadMessage(env_, "full.msg", &reused));
  ASSERT_TRUE(ReadMessage(env_, "bare.msg", &reused));
  ASSERT_TRUE(ReadMessage(env_, "bare.msg", &fresh));
  EXPECT_EQ(fresh.FromName, reused.FromName);
  EXPECT_EQ(fresh.ToName, reused.ToName);
  EXPECT_EQ(fresh.Subject, reused.Subject);
  EXPECT_EQ(fido::AddressText(fresh.DestAddr), fido::AddressText(reused.DestAddr));
  EXPECT_EQ(fido::AddressText(fresh.OrigAddr), fido::AddressText(reused.OrigAddr));
  EXPECT_EQ(fresh.Attribute, reused.Attribute);
  EXPECT_EQ(fresh.Size, reused.Size);
  EXPECT_EQ(fresh.Date, reused.Date);
}

TEST_F(MsgReaderTest, ShortFilesAreNotRead) {
  MsgSpec spec;
  spec.text = "";
  for (const std::size_t size : {1u, 100u, 189u, 190u}) {
    spec.pad_to = size;
    fido::MsgHeader h;
    EXPECT_FALSE(Read(spec, &h)) << size;
  }
  WriteHostFile(dir_.Path("empty.msg"), "");
  fido::MsgHeader h;
  EXPECT_FALSE(ReadMessage(env_, "empty.msg", &h));
  EXPECT_FALSE(ReadMessage(env_, "missing.msg", &h));
  spec.pad_to = 191;  // one NUL byte of text
  EXPECT_TRUE(Read(spec, &h));
}

TEST_F(MsgReaderTest, FailedReadsGiveFalse) {
  MsgSpec spec;
  spec.text = "\001TOPT 3\r" + std::string(10000, 'x') + "\r";
  fido::MsgHeader h;
  WriteMsg(dir_.Path("m.msg"), spec);
  env_.FailAt(platform::kOpOpen, 1);
  EXPECT_FALSE(ReadMessage(env_, "m.msg", &h));
  env_.FailAt(platform::kOpRead, 1);
  EXPECT_FALSE(ReadMessage(env_, "m.msg", &h));
  env_.FailAt(platform::kOpSize, 1);
  EXPECT_FALSE(ReadMessage(env_, "m.msg", &h));
  EXPECT_TRUE(env_.injected());
}

TEST_F(MsgReaderTest, ReadsOnlyTheHeadThroughABuffer) {
  // A large message whose kludges fit in the first block: one read.
  MsgSpec spec;
  spec.kludges = {"INTL 2:5020/1 2:5020/2", "MSGID: 2:5020/2 1"};
  spec.text = "Hello\r" + std::string(1 << 20, 'x');
  WriteMsg(dir_.Path("big.msg"), spec);
  const int before = env_.Calls(platform::kOpRead);
  fido::MsgHeader h;
  ASSERT_TRUE(ReadMessage(env_, "big.msg", &h));
  EXPECT_EQ(1, env_.Calls(platform::kOpRead) - before);

  // 200 kludge lines of 40 bytes run over two blocks past the header:
  // reads grow with the bytes scanned, not with their number.
  MsgSpec many;
  for (int i = 0; i < 200; ++i) many.kludges.push_back("PATH 5020/1 5020/2 5020/3 5020/4 50" + std::to_string(10 + i % 90));
  many.kludges.push_back("TOPT 9");
  many.text = "Hello\r";
  WriteMsg(dir_.Path("many.msg"), many);
  const int start = env_.Calls(platform::kOpRead);
  ASSERT_TRUE(ReadMessage(env_, "many.msg", &h));
  EXPECT_EQ(9, h.DestAddr.Point);
  EXPECT_LE(env_.Calls(platform::kOpRead) - start, 3);
}

TEST_F(MsgReaderTest, ReadsStopAtTheKnownEndAndTheScanLimit) {
  // A text that ends inside the first block: the file's size says where it
  // ends, so no read is made to find out.
  MsgSpec spec;
  spec.kludges = {"TOPT 4"};
  spec.text = "";
  WriteMsg(dir_.Path("short.msg"), spec);
  int before = env_.Calls(platform::kOpRead);
  fido::MsgHeader h;
  ASSERT_TRUE(ReadMessage(env_, "short.msg", &h));
  EXPECT_EQ(4, h.DestAddr.Point);
  EXPECT_EQ(1, env_.Calls(platform::kOpRead) - before);

  // A sparse text of 2 GiB without a CR: the scan reads kMaxKludgeScan
  // bytes of it and no more, and the kludge before it still counts.
  spec.text = "\001FMPT 6\r\001";
  WriteMsg(dir_.Path("huge.msg"), spec);
  std::filesystem::resize_file(dir_.Path("huge.msg"), std::uint64_t{2} << 30);
  before = env_.Calls(platform::kOpRead);
  ASSERT_TRUE(ReadMessage(env_, "huge.msg", &h));
  EXPECT_EQ(6, h.OrigAddr.Point);
  EXPECT_EQ(std::uint64_t{2} << 30, h.Size);
  EXPECT_LE(env_.Calls(platform::kOpRead) - before,
            static_cast<int>((fido::kStoredHeaderSize + kMaxKludgeScan) / MsgFileReader::kBufferSize + 1));
}

}  // namespace
}  // namespace outbound
