#include "bench/node_gen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

#include "fido/stored_msg.h"

namespace bench {

namespace {

constexpr const char* kDayCodes[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
constexpr const char kBase32[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
constexpr std::uint16_t kAttrPrivate = 0x0001;

struct Link {
  unsigned zone, net, node, point;
};

// Destination addresses: distinct net/node pairs, a few in zone 1, every
// sixth a point.
std::vector<Link> MakeLinks(int count) {
  std::vector<Link> links;
  for (int i = 0; i < count; ++i) {
    const unsigned u = static_cast<unsigned>(i);
    links.push_back({u % 16 == 7 ? 1u : 2u, 5000 + u / 10, 100 + (u % 10) * 7, u % 6 == 5 ? 1 + u % 4 : 0});
  }
  return links;
}

std::string AddressText(const Link& l, bool with_point) {
  std::string s = std::to_string(l.zone) + ":" + std::to_string(l.net) + "/" + std::to_string(l.node);
  if (with_point && l.point != 0) s += "." + std::to_string(l.point);
  return s;
}

// The file box directory name of a link: ZZNNNFFF.PP in base-32 digits,
// with "H" appended for the hold box.
std::string BoxName(const Link& l, bool hold) {
  std::string s;
  auto digits = [&s](unsigned v, int n) {
    for (int i = n - 1; i >= 0; --i) s += kBase32[(v >> (5 * i)) & 31];
  };
  digits(l.zone, 2);
  digits(l.net, 3);
  digits(l.node, 3);
  s += '.';
  digits(l.point, 2);
  if (hold) s += 'H';
  return s;
}

std::string Hex8(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

class Generator {
 public:
  Generator(const std::string& dir, const NodeParams& p) : p_(p), rng_(p.seed), now_(std::time(nullptr)) {
    root_ = std::filesystem::absolute(dir).lexically_normal().string();
    drive_ = root_ + "/drive_c";
  }

  bool Run(NodeSummary* summary, std::string* error);

 private:
  // A name on disk: as the DOS path writes it, or in lower case.
  std::string Disk(std::string_view dos_name) const {
    return p_.match_case ? std::string(dos_name) : Lower(std::string(dos_name));
  }
  std::string HostDir(std::initializer_list<std::string_view> dos_components) const {
    std::string path = drive_;
    for (std::string_view c : dos_components) {
      path += '/';
      path += Disk(c);
    }
    return path;
  }
  unsigned Rand(unsigned n) { return static_cast<unsigned>(rng_() % n); }
  // A link index, skewed so that the first links get most of the mail.
  int PickLink() {
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
    return static_cast<int>(u * u * p_.links) % p_.links;
  }

  bool MakeDir(const std::string& path);
  // Writes `data`, or, when `data` is empty, a sparse file of `size` bytes;
  // a non-zero `mtime` becomes the file's last-write time.
  bool WriteFile(const std::string& path, std::string_view data, std::int64_t size, std::time_t mtime);
  bool WriteMessages();
  bool WriteMessage(int number);
  // Subject words of the short-word shape: name `k` of 1,024, in the
  // node's directory; the first 512 exist.
  static std::string ShortWord(unsigned k) {
    return std::string{kBase32[(k >> 5) & 31], kBase32[k & 31], '.'} + kDayCodes[k % 7];
  }
  bool WriteShortWordFiles();
  bool PadOut();
  bool WriteDirBoxes();
  bool WriteSubstBoxes();
  bool WriteBoxFiles(const std::string& dir, int box, std::int64_t* bytes);
  bool WriteControlFiles();

  const NodeParams& p_;
  std::mt19937 rng_;
  std::time_t now_;
  std::string root_, drive_;
  std::vector<Link> links_;
  NodeSummary s_;
  std::string error_;
  double attach_acc_ = 0, files_acc_ = 0;
  unsigned file_seq_ = 0;
};

bool Generator::MakeDir(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) error_ = "cannot create " + path + ": " + ec.message();
  return !ec;
}

bool Generator::WriteFile(const std::string& path, std::string_view data, std::int64_t size, std::time_t mtime) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = fd >= 0;
  if (ok && !data.empty()) ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  if (ok && data.empty()) ok = ::ftruncate(fd, size) == 0;
  if (ok && mtime != 0) {
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ok = ::futimens(fd, times) == 0;
  }
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) error_ = "cannot write " + path + ": " + std::strerror(errno);
  return ok;
}

bool Generator::Run(NodeSummary* summary, std::string* error) {
  std::error_code ec;
  if (p_.messages < 1 || p_.links < 1 || p_.links > 240 || p_.attach_share < 0 || p_.attach_share > 1 ||
      p_.files_per_attach < 1 || p_.files_per_attach > 2 || p_.boxes < 0 || p_.files_per_box < 0 ||
      p_.tobesent_lines < 0 || p_.tobesent_lines > 4095 || p_.words_per_subject > 12) {
    *error = "parameters out of range (links 1..240, attach share 0..1, files per attach 1..2, words 0..12)";
    return false;
  }
  s_.subst_boxes = p_.subst_boxes >= 0 ? p_.subst_boxes : std::max(0, p_.boxes - 2 * p_.links);
  s_.dir_boxes = p_.boxes - s_.subst_boxes;
  if (s_.dir_boxes < 0 || s_.dir_boxes > 2 * p_.links || p_.tobesent_lists > s_.dir_boxes) {
    *error = "a link has at most two boxes under FIDO\\BOXES (normal and hold), and only those hold lists";
    return false;
  }
  if (std::filesystem::exists(root_, ec)) {
    *error = root_ + " exists already";
    return false;
  }
  links_ = MakeLinks(p_.links);
  const bool ok = MakeDir(root_) && MakeDir(root_ + "/msgbase/summary") && MakeDir(root_ + "/msgbase/topten") &&
                  MakeDir(root_ + "/squish") && MakeDir(HostDir({"FIDO", "NETMAIL"})) &&
                  MakeDir(HostDir({"FIDO", "OUT"})) && MakeDir(HostDir({"FIDO", "BOXES"})) &&
                  MakeDir(HostDir({"FIDO", "FILES"})) && MakeDir(HostDir({"FIDO", "SBOXES"})) &&
                  MakeDir(HostDir({"T-MAIL"})) && WriteShortWordFiles() && WriteMessages() && PadOut() &&
                  WriteDirBoxes() && WriteSubstBoxes() && WriteControlFiles();
  if (!ok) {
    *error = error_;
    return false;
  }
  *summary = s_;
  return true;
}

bool Generator::WriteShortWordFiles() {
  if (p_.words_per_subject <= 0) return true;
  for (unsigned k = 0; k < 512; ++k) {
    if (!WriteFile(root_ + "/" + Disk(ShortWord(k)), {}, 100 + k, 0)) return false;
  }
  return true;
}

bool Generator::PadOut() {
  for (int n = s_.attached_files; n < p_.out_files; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "X%07d.DAT", n);
    if (!WriteFile(HostDir({"FIDO", "OUT", name}), {}, 10, 0)) return false;
  }
  return true;
}

bool Generator::WriteMessages() {
  for (int n = 1; n <= p_.messages; ++n) {
    if (!WriteMessage(n)) return false;
  }
  return true;
}

// One NetMail message: the FTS-0001 header, INTL/TOPT/MSGID kludges, a few
// lines of text. Plain messages count with their own size, file-attach
// messages with the sizes of the files that their subject names; a few
// plain ones are Sent or "Poll" and do not count.
bool Generator::WriteMessage(int number) {
  const Link& to = links_[static_cast<std::size_t>(PickLink())];
  ++s_.messages;
  attach_acc_ += p_.attach_share;
  const bool attach = attach_acc_ >= 1.0;
  if (attach) attach_acc_ -= 1.0;

  fido::StoredMsgHeader h;
  h.FromUserName = "Bench Sysop";
  h.ToUserName = "Sysop of " + AddressText(to, true);
  h.DestNet = static_cast<std::uint16_t>(to.net);
  h.DestNode = static_cast<std::uint16_t>(to.node);
  h.OrigNet = 5020;
  h.OrigNode = 1;
  h.Attribute = kAttrPrivate | fido::kAttrLocal | fido::kAttrKillSent;
  bool counted = true;
  std::int64_t attached_bytes = 0;
  if (attach && p_.words_per_subject > 0) {
    ++s_.attach_messages;
    h.Attribute |= fido::kAttrFileAttached;
    for (int i = 0; i < p_.words_per_subject; ++i) {
      // Every other word names a file that is not there.
      const unsigned k = Rand(512) + (i % 2 == 0 ? 0 : 512);
      if (!h.Subject.empty()) h.Subject += ' ';
      h.Subject += ShortWord(k);
      if (k < 512) attached_bytes += 100 + k;
      ++s_.attached_files;
    }
  } else if (attach) {
    ++s_.attach_messages;
    h.Attribute |= fido::kAttrFileAttached;
    files_acc_ += p_.files_per_attach - 1.0;
    int files = 1;
    if (files_acc_ >= 1.0) {
      files = 2;
      files_acc_ -= 1.0;
    }
    for (int i = 0; i < files; ++i) {
      // ArcMail bundles mostly, now and then another file.
      std::string name = Hex8(file_seq_++);
      name += Rand(5) != 0 ? std::string(".") + kDayCodes[Rand(7)] + std::to_string(Rand(10)) : ".ZIP";
      if (!h.Subject.empty()) h.Subject += ' ';
      h.Subject += "C:\\FIDO\\OUT\\" + name;
      if (p_.wildcard_subjects) h.Subject.back() = '?';
      const std::int64_t size = 200 + Rand(30000);
      if (!WriteFile(HostDir({"FIDO", "OUT", name}), {}, size, 0)) return false;
      attached_bytes += size;
      ++s_.attached_files;
    }
  } else {
    const unsigned r = Rand(100);
    h.Subject = r == 0 ? "Poll" : "Re: bench message " + std::to_string(number);
    if (r == 1 || r == 2) h.Attribute |= fido::kAttrSent;
    counted = r > 2;
  }

  const std::time_t mtime = now_ - static_cast<std::time_t>(Rand(60 * 86400));
  std::tm tm{};
  ::localtime_r(&mtime, &tm);
  char date[32];
  std::strftime(date, sizeof date, "%d %b %y  %H:%M:%S", &tm);
  h.DateTime = date;

  const auto header = fido::EncodeStoredHeader(h);
  std::string msg(header.begin(), header.end());
  msg += "\x01INTL " + AddressText(to, false) + " 2:5020/1\r";
  if (to.point != 0) msg += "\x01TOPT " + std::to_string(to.point) + "\r";
  msg += "\x01MSGID: 2:5020/1 " + Lower(Hex8(0x5a000000u + static_cast<unsigned>(number))) + "\r";
  msg += "\x01PID: gen_node\r";
  const unsigned lines = p_.empty_bodies ? 0 : 2 + Rand(30);
  if (!p_.empty_bodies) msg += "Hello, " + h.ToUserName + "!\r\r";
  for (unsigned i = 0; i < lines; ++i) {
    const unsigned len = 20 + Rand(56);
    for (unsigned j = 0; j < len; ++j) msg += j % 6 == 5 ? ' ' : static_cast<char>('a' + Rand(26));
    msg += '\r';
  }
  if (!p_.empty_bodies) {
    msg += "--- gen_node\r";
    msg += '\0';
  }

  const std::string name = std::to_string(number) + ".MSG";
  if (!WriteFile(HostDir({"FIDO", "NETMAIL", name}), msg, 0, mtime)) return false;
  if (counted) {
    ++s_.counted_messages;
    s_.counted_bytes += attach ? attached_bytes : static_cast<std::int64_t>(msg.size());
  }
  return true;
}

// The contents of one box: ArcMail bundles and other files.
bool Generator::WriteBoxFiles(const std::string& dir, int box, std::int64_t* bytes) {
  for (int j = 0; j < p_.files_per_box; ++j) {
    const unsigned id = static_cast<unsigned>(box * p_.files_per_box + j);
    std::string name = j % 3 == 2 ? "NEWS" + Hex8(id).substr(4) + ".ZIP"
                                  : Hex8(id) + "." + kDayCodes[Rand(7)] + std::to_string(Rand(10));
    const std::int64_t size = 100 + Rand(60000);
    if (!WriteFile(dir + "/" + Disk(name), {}, size, 0)) return false;
    *bytes += size;
    ++s_.box_files;
  }
  return true;
}

// Boxes under FIDO\BOXES: box b belongs to link b mod links, the second
// round of boxes being the hold boxes. The first boxes hold a list.
bool Generator::WriteDirBoxes() {
  const std::string files_dir = HostDir({"FIDO", "FILES"});
  for (int b = 0; b < s_.dir_boxes; ++b) {
    const Link& link = links_[static_cast<std::size_t>(b % p_.links)];
    const std::string dir = HostDir({"FIDO", "BOXES"}) + "/" + BoxName(link, b >= p_.links);
    if (!MakeDir(dir) || !WriteBoxFiles(dir, b, &s_.counted_bytes)) return false;
    if (b >= p_.tobesent_lists) continue;
    std::string list;
    for (int m = 0; m < p_.tobesent_lines; ++m) {
      char name[32];
      std::snprintf(name, sizeof name, "%04X%04X.%s", static_cast<unsigned>(b), static_cast<unsigned>(m),
                    m % 2 == 0 ? "TU1" : "ZIP");
      const std::int64_t size = 100 + Rand(40000);
      if (!WriteFile(files_dir + "/" + Disk(name), {}, size, 0)) return false;
      s_.counted_bytes += size;
      ++s_.listed_files;
      list += m % 3 == 0 ? "^" : m % 3 == 1 ? "#" : "";
      list += std::string("C:\\FIDO\\FILES\\") + name + "\r\n";
    }
    if (!WriteFile(dir + "/TOBESENT.$$$", list, 0, 0)) return false;
  }
  return true;
}

// Boxes named by the substitution list, some on the address line itself,
// some on a line of their own after it.
bool Generator::WriteSubstBoxes() {
  std::string subst = "; T-Mail substitution list of a generated benchmark node\r\n";
  for (int s = 0; s < s_.subst_boxes; ++s) {
    const Link& link = links_[static_cast<std::size_t>(s % p_.links)];
    char name[16];
    std::snprintf(name, sizeof name, "S%07d", s);
    if (!MakeDir(HostDir({"FIDO", "SBOXES", name})) ||
        !WriteBoxFiles(HostDir({"FIDO", "SBOXES", name}), s_.dir_boxes + s, &s_.counted_bytes)) {
      return false;
    }
    const std::string box = std::string("C:\\FIDO\\SBOXES\\") + name;
    if (s % 2 == 0) {
      subst += AddressText(link, true) + " BOX " + box + "\r\n";
    } else {
      subst += AddressText(link, true) + " -Unpublished- ; dialled through the hub\r\n";
      subst += "   box " + Lower(box) + " ; files for this link\r\n";
    }
  }
  return WriteFile(HostDir({"T-MAIL", "SUBST.LST"}), subst, 0, 0);
}

bool Generator::WriteControlFiles() {
  const std::string tmail =
      "; T-Mail control file of a generated benchmark node (the lines tally reads)\r\n"
      "Address    2:5020/1\r\n"
      "Mail_Out   C:\\FIDO\\NETMAIL\r\n"
      "FileBoxes  C:\\FIDO\\BOXES\r\n"
      "SubstList  subst.lst\r\n"
      "Sys_Path   C:\\T-MAIL\r\n";
  const std::string tally =
      "; tally.ctl of a generated benchmark node: all six outputs\r\n"
      "DriveC           " + drive_ + "\r\n"
      "Mailer           T-Mail\r\n"
      "MailerCtl        C:\\T-MAIL\\T-MAIL.CTL\r\n"
      "Address          2:5020/1.0\r\n"
      "Origin           Bench_Node\r\n"
      + kAllOutputsCtl;
  std::ostringstream info;
  info << "params: " << p_.Describe() << "\n"
       << "counted_bytes: " << s_.counted_bytes << "\n"
       << "messages: " << s_.messages << " (counted " << s_.counted_messages << ", file-attach "
       << s_.attach_messages << ", attached files " << s_.attached_files << ")\n"
       << "boxes: " << s_.dir_boxes << " under FIDO\\BOXES, " << s_.subst_boxes << " in the substitution list, "
       << s_.box_files << " files, " << s_.listed_files << " listed files\n";
  return WriteFile(HostDir({"T-MAIL", "T-MAIL.CTL"}), tmail, 0, 0) &&
         WriteFile(root_ + "/tally.ctl", tally, 0, 0) && WriteFile(root_ + "/gen.info", info.str(), 0, 0);
}

}  // namespace

std::string NodeParams::Describe() const {
  std::ostringstream s;
  s << "messages=" << messages << " attach_share=" << attach_share << " files_per_attach=" << files_per_attach
    << " links=" << links << " boxes=" << boxes << " files_per_box=" << files_per_box
    << " subst_boxes=" << subst_boxes << " tobesent_lists=" << tobesent_lists
    << " tobesent_lines=" << tobesent_lines << " match_case=" << (match_case ? 1 : 0);
  // The shapes beyond the common node, named only when used, so that the
  // common nodes keep their parameter lines.
  if (wildcard_subjects) s << " wildcard_subjects=1";
  if (out_files > 0) s << " out_files=" << out_files;
  if (words_per_subject > 0) s << " words_per_subject=" << words_per_subject;
  if (empty_bodies) s << " empty_bodies=1";
  s << " seed=" << seed;
  return s.str();
}

bool GenerateNode(const std::string& dir, const NodeParams& params, NodeSummary* summary, std::string* error) {
  return Generator(dir, params).Run(summary, error);
}

bool ReadGenInfo(const std::string& dir, std::string* params_line, std::int64_t* counted_bytes) {
  std::ifstream in(dir + "/gen.info");
  std::string line;
  bool have_params = false, have_bytes = false;
  while (std::getline(in, line)) {
    if (line.rfind("params: ", 0) == 0) {
      *params_line = line.substr(8);
      have_params = true;
    } else if (line.rfind("counted_bytes: ", 0) == 0) {
      *counted_bytes = std::stoll(line.substr(15));
      have_bytes = true;
    }
  }
  return have_params && have_bytes;
}

}  // namespace bench
