#include "msgbase/posting_header.h"

#include <algorithm>
#include <cstdio>

#include "common/dos_date.h"
#include "common/text.h"

namespace msgbase {

namespace {
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr char kHexDigits[] = "0123456789abcdef";
}  // namespace

std::uint32_t MsgIdSerialAt(const platform::LocalTime& now) {
  return static_cast<std::uint32_t>(now.hundredths / 5) + static_cast<std::uint32_t>(now.second) * 20u +
         static_cast<std::uint32_t>(now.minute) * 1200u + static_cast<std::uint32_t>(now.hour) * 72000u +
         static_cast<std::uint32_t>(now.day) * 1728000u + static_cast<std::uint32_t>(now.month) * 53568000u +
         static_cast<std::uint32_t>(now.year % 3) * 642816000u;
}

std::uint32_t FirstSerial(std::uint32_t wanted, std::optional<std::uint32_t> last_used, std::uint32_t /*count*/) {
  // However far the clock stepped back (into the previous three-year cycle
  // too), a serial that a run used is never used again; the block may run
  // on through 0.
  if (!last_used) return wanted;
  return std::max(wanted, *last_used + 1);
}

void MsgId::InitMsgId(std::string_view address_text, const platform::LocalTime& now, SerialStore* store) {
  serial_ = MsgIdSerialAt(now);
  address_ = common::KeepFirst(address_text, common::kMaxString);
  store_ = store;
  reserved_ = 0;
}

std::string MsgId::NextMsgIdLine() {
  if (store_ != nullptr && reserved_ == 0) {
    serial_ = store_->Reserve(serial_, kSerialsPerRun);
    reserved_ = kSerialsPerRun;
  }
  if (reserved_ > 0) --reserved_;
  std::string digits(8, '0');
  std::uint32_t value = serial_;
  for (int i = 7; i >= 0; --i) {
    digits[static_cast<std::size_t>(i)] = kHexDigits[value % 16];
    value >>= 4;
  }
  ++serial_;
  return common::KeepFirst("\x01MSGID: " + address_ + " " + digits, common::kMaxString);
}

std::string FtsDateText(const platform::LocalTime& now) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d %s %02d  %02d:%02d:%02d", now.day % 100,
                kMonthNames[(now.month + 11) % 12], now.year % 100, now.hour % 100, now.minute % 100,
                now.second % 100);
  return buf;
}

DosStamp StampNow(const platform::LocalTime& now) {
  DosStamp stamp;
  stamp.Date = common::DosDate::Pack(now.year, now.month, now.day).packed();
  stamp.Time = static_cast<std::uint16_t>(now.hour * 2048 + now.minute * 32 + now.second / 2);
  return stamp;
}

void PreparePostingHeader(int report_number, BaseKind kind, const fido::FidoAddress& own,
                          fido::MsgHeader* header) {
  header->FromName = "OutBound Tallykeeper";
  header->ToName = "All";
  header->OrigAddr = own;
  header->DestAddr = own;
  header->Attribute = kind == BaseKind::kMsg ? (fido::kAttrLocal | fido::kAttrKillSent) : fido::kAttrLocal;
  header->Subject = "OutBound tally #" + std::to_string(report_number);
}

}  // namespace msgbase
