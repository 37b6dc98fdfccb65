#include "common/endian.h"

namespace common {

void ByteWriter::U16(std::uint16_t v) {
  std::uint8_t b[2];
  EncodeFixed16(b, v);
  out_->insert(out_->end(), b, b + 2);
}

void ByteWriter::U32(std::uint32_t v) {
  std::uint8_t b[4];
  EncodeFixed32(b, v);
  out_->insert(out_->end(), b, b + 4);
}

void ByteWriter::FixedString(std::string_view s, std::size_t width) {
  s = s.substr(0, width);
  Bytes(s);
  Zeros(width - s.size());
}

void ByteWriter::Bytes(std::string_view s) { out_->insert(out_->end(), s.begin(), s.end()); }

void ByteWriter::Zeros(std::size_t n) { out_->insert(out_->end(), n, 0); }

bool ByteReader::Take(std::size_t n) {
  if (!ok_ || data_.size() - pos_ < n) {
    ok_ = false;
    return false;
  }
  return true;
}

std::uint16_t ByteReader::U16() {
  if (!Take(2)) return 0;
  const std::uint16_t v = DecodeFixed16(data_.data() + pos_);
  pos_ += 2;
  return v;
}

std::uint32_t ByteReader::U32() {
  if (!Take(4)) return 0;
  const std::uint32_t v = DecodeFixed32(data_.data() + pos_);
  pos_ += 4;
  return v;
}

std::string ByteReader::FixedString(std::size_t width) {
  if (!Take(width)) return {};
  std::string s;
  for (std::size_t i = 0; i < width && data_[pos_ + i] != 0; ++i) {
    s.push_back(static_cast<char>(data_[pos_ + i]));
  }
  pos_ += width;
  return s;
}

void ByteReader::Skip(std::size_t n) {
  if (Take(n)) pos_ += n;
}

}  // namespace common
