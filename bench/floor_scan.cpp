// floor_scan: the least work that any correct scan of a node must do,
// written straight against POSIX, as the yardstick for tally's own scan.
//
// It reads tally.ctl and the T-Mail control file, lists the NetMail
// directory, opens each *.msg and reads its header and leading kludge
// lines with one read of a few KB, looks up each attached file (DOS paths
// in any letter case: each directory that needs it is listed once into a
// lower-case name map, then the file is stat'ed), lists each file box and
// stats its entries, reads the "TOBESENT.$$$" lists and the boxes of the
// substitution list. It builds no report and prints nothing but the sum of
// the bytes it counted, which equals the sum over all links of a correct
// tally run.
//
// Usage: floor_scan NODE_DIR
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Fixed size of a *.msg header. A first read of no more than this holds no text, and the message
// is skipped.
constexpr std::size_t kHeaderSize = 190;
// One read of this size gives the header and the kludge lines looked at; bytes past it are never
// read.
constexpr std::size_t kReadSize = 4096;
constexpr std::uint16_t kAttrSent = 0x0008;
constexpr std::uint16_t kAttrFileAttached = 0x0010;

// ASCII-only case mapping, so letters outside A-Z are left as they are.
char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerChar(c);
  return out;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperChar(c);
  return out;
}

// Drops spaces only, not tabs.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// The first word of `s` after its leading blanks, up to a blank or ";".
std::string_view FirstWord(std::string_view s) {
  s = TrimBlanks(s);
  const std::size_t end = s.find_first_of(" ;");
  return s.substr(0, end);
}

// Any non-digit makes the whole result 0: both "12a" and "" give 0.
unsigned Number(std::string_view s) {
  unsigned v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return v;
}

// True when the extension after the last dot starts with a day code in any case, so "a.FR3" and
// "x.mo" count. A dot that comes before the last separator, as in "d.su\f", does not.
bool IsArcMailName(std::string_view name) {
  const std::size_t sep = name.find_last_of("\\:/");
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return false;
  const std::string_view code = name.substr(dot + 1, 2);
  for (std::string_view day : {"SU", "MO", "TU", "WE", "TH", "FR", "SA"}) {
    if (code.size() == 2 && UpperChar(code[0]) == day[0] && UpperChar(code[1]) == day[1]) return true;
  }
  return false;
}

// Digits and upper-case A to V map to 0..31. Lower case gives -1 and so fails the decode.
int Base32(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'V') return c - 'A' + 10;
  return -1;
}

// Decodes a file box name ZZNNNFFF.PP or ZZNNNFFF.PPH into a link key.
bool DecodeBoxName(std::string_view name, std::uint64_t* key) {
  // "024SS001.00" decodes to zone 2, net 4*1024 + 28*32 + 28 = 5020, node 1 and point 0. Only an
  // "H" may follow the eleventh character.
  const std::size_t dot = name.rfind('.');
  if (dot != 8 || name.size() < 11 || (name.size() > 11 && name[11] != 'H')) return false;
  int d[10];
  for (int i = 0; i < 10; ++i) {
    d[i] = Base32(name[static_cast<std::size_t>(i < 8 ? i : i + 1)]);
    if (d[i] < 0) return false;
  }
  const std::uint64_t zone = static_cast<std::uint64_t>(d[0] * 32 + d[1]);
  const std::uint64_t net = static_cast<std::uint64_t>(d[2] * 1024 + d[3] * 32 + d[4]);
  const std::uint64_t node = static_cast<std::uint64_t>(d[5] * 1024 + d[6] * 32 + d[7]);
  const std::uint64_t point = static_cast<std::uint64_t>(d[8] * 32 + d[9]);
  *key = zone << 48 | net << 32 | node << 16 | point;
  return true;
}

// Appends to *out and returns true only when the read loop reached end of file; after a read error
// it returns false with part of the data already appended.
bool ReadSmallFile(const std::string& path, std::string* out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out->append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return n == 0;
}

// Calls f(line) for each line of a text file: CR or LF ends a line.
template <typename F>
void ForEachLine(std::string_view text, F f) {
  // A CRLF pair yields an empty line between CR and LF; each caller's checks reject an empty line.
  // A final terminator adds no trailing empty line.
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    f(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// oldest is the earliest mtime of a counted message, 0 until one is seen; only the three sums
// reach the total.
struct LinkTotals {
  std::int64_t netmail = 0, arcmail = 0, files = 0;
  std::time_t oldest = 0;

  // A day-code extension sends the size to arcmail; any other name sends it to files.
  void AddFile(std::string_view name, std::int64_t size) { (IsArcMailName(name) ? arcmail : files) += size; }
};

class Floor {
 public:
  explicit Floor(std::string node) : node_(std::move(node)) {}

  bool Run(std::int64_t* total);

 private:
  // listed is set on the first listing even when opendir fails, so a missing directory is listed
  // only once.
  struct DirNames {
    bool listed = false;
    std::unordered_map<std::string, std::string> lower;  // lower-cased name -> first host name
    // For DOS wildcards: (lower-cased name, host order) sorted, with the
    // host names in their order; made on the first wildcard.
    std::vector<std::string> in_order;
    // Pairs sort by lower-cased name and then by host index; built lazily by FirstMatch.
    std::vector<std::pair<std::string, std::size_t>> sorted;
  };

  DirNames& Listed(const std::string& host_dir);
  const std::string* FirstMatch(DirNames& d, std::string_view pattern);
  bool ResolveDir(const std::string& dos_dir, std::string* host_dir);
  bool ResolveFile(const std::string& dos_path, std::string* host_path, struct stat* st);
  std::int64_t DosFileSize(const std::string& dos_path);
  void ScanNetMail(const std::string& dos_dir);
  void AccountMessage(int fd, const struct stat& st);
  void ScanBoxes(const std::string& dos_dir);
  void ScanSubstList(const std::string& dos_path);
  void SumDirectory(const std::string& host_dir, bool with_lists, LinkTotals* link);

  std::string node_, drive_c_;
  std::unordered_map<std::string, std::string> resolved_;  // DOS directory -> host ("" when missing)
  std::unordered_map<std::string, DirNames> dirs_;
  // The key is zone<<48 | net<<32 | node<<16 | point. operator[] creates an entry on first touch.
  std::unordered_map<std::uint64_t, LinkTotals> links_;
};

Floor::DirNames& Floor::Listed(const std::string& host_dir) {
  // operator[] makes the entry that the listed flag and the cache live in.
  DirNames& d = dirs_[host_dir];
  if (d.listed) return d;
  d.listed = true;
  if (DIR* dir = ::opendir(host_dir.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      // emplace keeps the first host name when two names differ only in case.
      d.lower.emplace(Lower(e->d_name), e->d_name);
      d.in_order.emplace_back(e->d_name);
    }
    ::closedir(dir);
  }
  return d;
}

// DOS wildcard match without regard to case ("*" any run, "?" one
// character).
bool Matches(std::string_view p, std::string_view n) {
  // Backtracks to the latest star. For "a*c" against "abxc", the star first takes nothing, then a
  // mismatch at "b" retries from mark + 1 until "c" lines up.
  std::size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || LowerChar(p[pi]) == LowerChar(n[ni]))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // Trailing stars match the empty rest of the name.
  return pi == p.size();
}

// The first host name (host order) in `d` that `pattern` matches: names
// sharing the pattern's fixed start, found by binary search.
const std::string* Floor::FirstMatch(DirNames& d, std::string_view pattern) {
  if (d.sorted.empty()) {
    d.sorted.reserve(d.in_order.size());
    for (std::size_t i = 0; i < d.in_order.size(); ++i) d.sorted.emplace_back(Lower(d.in_order[i]), i);
    std::sort(d.sorted.begin(), d.sorted.end());
  }
  // The fixed start runs up to the first wildcard, so "ab?c" tries only names beginning "ab". A
  // leading wildcard leaves it empty, and every name is tried.
  const std::string prefix = Lower(pattern.substr(0, pattern.find_first_of("*?")));
  // Pairing with index 0 puts the search before every entry that equals the prefix.
  auto it = std::lower_bound(d.sorted.begin(), d.sorted.end(), std::make_pair(prefix, std::size_t{0}));
  std::size_t best = d.in_order.size();
  for (; it != d.sorted.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    // Keeps the smallest host index, so among matches the earliest in directory order wins, not
    // the first alphabetically.
    if (it->second < best && Matches(pattern, it->first)) best = it->second;
  }
  return best < d.in_order.size() ? &d.in_order[best] : nullptr;
}

// Maps a DOS directory ("C:\FIDO\OUT", any letter case) onto the host,
// one component at a time, each tried as written first.
bool Floor::ResolveDir(const std::string& dos_dir, std::string* host_dir) {
  // Answers, failures included, come from the cache once a directory has been resolved.
  auto it = resolved_.find(dos_dir);
  if (it != resolved_.end()) {
    *host_dir = it->second;
    return !host_dir->empty();
  }
  std::string result;
  const std::size_t sep = dos_dir.rfind('\\');
  // The empty DOS path stands for the node root. "C:" maps to drive_c_ from tally.ctl, and any
  // other drive maps to nothing.
  if (dos_dir.empty()) {
    result = node_;
  } else if (dos_dir.size() == 2 && dos_dir[1] == ':') {
    result = UpperChar(dos_dir[0]) == 'C' ? drive_c_ : "";
  } else {
    std::string parent;
    const std::string component = sep == std::string::npos ? dos_dir : dos_dir.substr(sep + 1);
    // The parent is resolved first through the same cache, so "C:\FIDO\OUT" goes through "C:\FIDO"
    // and then "C:". A trailing backslash leaves the component empty and fails.
    if (ResolveDir(sep == std::string::npos ? "" : dos_dir.substr(0, sep), &parent) && !component.empty()) {
      struct stat st;
      const std::string as_written = parent + "/" + component;
      // If the name exists as written, no listing is needed; otherwise the parent is listed once
      // and searched without regard to case.
      if (::stat(as_written.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        result = as_written;
      } else {
        DirNames& names = Listed(parent);
        auto found = names.lower.find(Lower(component));
        if (found != names.lower.end()) result = parent + "/" + found->second;
      }
    }
  }
  // A failure is stored as "", so a missing directory is also looked up only once.
  resolved_.emplace(dos_dir, result);
  *host_dir = result;
  return !result.empty();
}

bool Floor::ResolveFile(const std::string& dos_path, std::string* host_path, struct stat* st) {
  // The name starts after the last "\" or ":". "C:\X\A.ZIP" uses directory "C:\X", "C:A.ZIP" keeps
  // "C:" with its colon, and "A.ZIP" uses "", the node root.
  const std::size_t sep = dos_path.find_last_of("\\:");
  const std::size_t name_at = sep == std::string::npos ? 0 : sep + 1;
  std::string dir;
  if (!ResolveDir(dos_path.substr(0, sep == std::string::npos || dos_path[sep] == ':' ? name_at : sep), &dir)) {
    return false;
  }
  const std::string name = dos_path.substr(name_at);
  if (name.empty()) return false;
  // The reference stays valid when Listed adds other entries, since unordered_map keeps references
  // across rehashing.
  DirNames& names = dirs_[dir];
  // A wildcard name always needs the listing.
  if (name.find_first_of("*?") != std::string::npos) {
    const std::string* found = FirstMatch(Listed(dir), name);
    if (found == nullptr) return false;
    *host_path = dir + "/" + *found;
    return ::stat(host_path->c_str(), st) == 0 && S_ISREG(st->st_mode);
  }
  // Before any listing, the name is tried as written. Only ENOENT falls back to listing the
  // directory; any other stat error gives up.
  if (!names.listed) {
    *host_path = dir + "/" + name;
    if (::stat(host_path->c_str(), st) == 0) return S_ISREG(st->st_mode);
    if (errno != ENOENT) return false;
    Listed(dir);
  }
  auto found = names.lower.find(Lower(name));
  if (found == names.lower.end()) return false;
  *host_path = dir + "/" + found->second;
  return ::stat(host_path->c_str(), st) == 0 && S_ISREG(st->st_mode);
}

std::int64_t Floor::DosFileSize(const std::string& dos_path) {
  std::string host;
  struct stat st;
  return ResolveFile(dos_path, &host, &st) ? static_cast<std::int64_t>(st.st_size) : 0;
}

// One message: header and kludge lines from the first read, then the
// accounting of its own size or of its attached files.
void Floor::AccountMessage(int fd, const struct stat& st) {
  char buf[kReadSize];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  if (n <= static_cast<ssize_t>(kHeaderSize)) return;
  const auto* b = reinterpret_cast<const unsigned char*>(buf);
  // Little-endian 16-bit field at the given offset.
  auto u16 = [b](std::size_t at) { return static_cast<unsigned>(b[at] | b[at + 1] << 8); };
  // The 72-byte subject field at offset 72, cut at its first NUL. For a file attach it holds the
  // space-separated paths.
  std::string_view subject(buf + 72, 72);
  subject = subject.substr(0, subject.find('\0'));
  // Attribute word at offset 186, tested below for sent and file-attached.
  const unsigned attr = u16(186);
  unsigned zone = 0, point = 0;
  std::string_view text(buf + kHeaderSize, static_cast<std::size_t>(n) - kHeaderSize);
  bool kludge = true;
  // Kludge lines end with CR and start with ^A. Empty lines are passed over, and the first
  // non-empty line without ^A ends the search.
  while (kludge && !text.empty()) {
    const std::size_t end = text.find('\r');
    std::string_view line = text.substr(0, end);
    // Only the first 80 characters of a line are parsed.
    if (line.size() > 80) line = line.substr(0, 80);
    if (!line.empty() && line[0] == '\x01') {
      if (line.substr(1, 5) == "INTL ") {
        // The zone is taken before the first colon: "\x01INTL 2:5020/1 2:5020/2" gives 2. INTL
        // sets the zone whatever came before it.
        zone = Number(line.substr(6, line.find(':') - 6));
      } else if (line.substr(1, 5) == "TOPT ") {
        point = Number(line.substr(6));
      } else if (line.substr(1, 7) == "MSGID: " && zone == 0) {
        // MSGID gives a zone only while none is known: "\x01MSGID: 2:5020/1 ab" gives 2.
        zone = Number(line.substr(8, line.find(':', 8) - 8));
      }
    } else if (!line.empty()) {
      kludge = false;
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  // Poll messages and sent messages are skipped before any link entry is made.
  if (subject == "Poll" || (attr & kAttrSent) != 0) return;

  // The zone and point come from the kludges, 0 when absent; the words at 174 and 166 fill the net
  // and node fields.
  const std::uint64_t key = static_cast<std::uint64_t>(zone) << 48 | static_cast<std::uint64_t>(u16(174)) << 32 |
                            static_cast<std::uint64_t>(u16(166)) << 16 | point;
  LinkTotals& link = links_[key];
  if (link.oldest == 0 || st.st_mtime < link.oldest) link.oldest = st.st_mtime;
  if ((attr & kAttrFileAttached) == 0) {
    // A message without an attachment counts its own file size.
    link.netmail += st.st_size;
    return;
  }
  // Each space-separated word is one attached path. A double space yields an empty word, which
  // fails to resolve and adds 0.
  while (true) {
    const std::size_t blank = subject.find(' ');
    const std::string_view word = subject.substr(0, blank);
    link.AddFile(word, DosFileSize(std::string(word)));
    if (blank == std::string_view::npos) break;
    subject.remove_prefix(blank + 1);
  }
}

void Floor::ScanNetMail(const std::string& dos_dir) {
  std::string host;
  if (!ResolveDir(dos_dir, &host)) return;
  DIR* dir = ::opendir(host.c_str());
  if (dir == nullptr) return;
  // openat through the directory's descriptor avoids building each message's full path.
  const int dfd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    // The ".msg" extension is matched in any case.
    if (name.size() < 4 || Lower(name.substr(name.size() - 4)) != ".msg") continue;
    const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) AccountMessage(fd, st);
    ::close(fd);
  }
  ::closedir(dir);
}

// Adds the files of one box to its link; with `with_lists`, a
// "TOBESENT.$$$" list counts the files it names instead of itself, and
// ArcMail bundles count apart from other files.
void Floor::SumDirectory(const std::string& host_dir, bool with_lists, LinkTotals* link) {
  DIR* dir = ::opendir(host_dir.c_str());
  if (dir == nullptr) return;
  const int dfd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    // The list name matches only in exactly this case; the list's own size is never counted.
    if (with_lists && name == "TOBESENT.$$$") {
      std::string list;
      if (!ReadSmallFile(host_dir + "/" + e->d_name, &list)) continue;
      ForEachLine(list, [&](std::string_view line) {
        // One leading "#" or "^" is dropped. A path without a drive resolves from the node root.
        if (!line.empty() && (line[0] == '#' || line[0] == '^')) line.remove_prefix(1);
        std::string host;
        struct stat st;
        // The host name decides whether the size counts as arcmail or files.
        if (ResolveFile(std::string(line), &host, &st)) link->AddFile(host, st.st_size);
      });
      continue;
    }
    struct stat st;
    if (::fstatat(dfd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    // Boxes found by name split bundles from other files; substitution-list boxes count every file
    // as files.
    if (with_lists) {
      link->AddFile(name, st.st_size);
    } else {
      link->files += st.st_size;
    }
  }
  ::closedir(dir);
}

void Floor::ScanBoxes(const std::string& dos_dir) {
  std::string host;
  if (!ResolveDir(dos_dir, &host)) return;
  DIR* dir = ::opendir(host.c_str());
  if (dir == nullptr) return;
  while (const dirent* e = ::readdir(dir)) {
    std::uint64_t key;
    // DT_UNKNOWN is let through, since some filesystems do not fill d_type; for a non-directory,
    // SumDirectory's opendir fails and adds nothing.
    if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN) continue;
    if (!DecodeBoxName(e->d_name, &key)) continue;
    // The link entry is created even for an empty box.
    SumDirectory(host + "/" + e->d_name, true, &links_[key]);
  }
  ::closedir(dir);
}

void Floor::ScanSubstList(const std::string& dos_path) {
  std::string host, text;
  struct stat st;
  if (!ResolveFile(dos_path, &host, &st) || !ReadSmallFile(host, &text)) return;
  // Before the first address line the link key is 0, and the zone check below skips BOX entries
  // while the zone is 0.
  std::uint64_t current = 0;
  ForEachLine(text, [&](std::string_view line) {
    line = TrimBlanks(line);
    if (line.size() <= 1) return;
    // A line that starts with a digit and whose first word holds ":" and "/" begins a new link.
    // "2:5020/1.3" gives zone 2, net 5020, node 1 and point 3; without a dot the point is 0.
    if (line[0] >= '0' && line[0] <= '9') {
      const std::string_view addr = line.substr(0, line.find(' '));
      const std::size_t colon = addr.find(':'), slash = addr.find('/'), dot = addr.find('.');
      if (colon != std::string_view::npos && slash != std::string_view::npos) {
        const std::string_view node = addr.substr(slash + 1, dot == std::string_view::npos ? dot : dot - slash - 1);
        current = static_cast<std::uint64_t>(Number(addr.substr(0, colon))) << 48 |
                  static_cast<std::uint64_t>(Number(addr.substr(colon + 1, slash - colon - 1))) << 32 |
                  static_cast<std::uint64_t>(Number(node)) << 16 |
                  (dot == std::string_view::npos ? 0 : Number(addr.substr(dot + 1)));
      }
    }
    // "BOX " is searched anywhere in the upper-cased line, so it can share the address line.
    const std::string upper = Upper(line);
    const std::size_t box = upper.find("BOX ");
    if (box == std::string::npos || current >> 48 == 0) return;
    // The box path is the first word after "BOX ", upper-cased, with trailing backslashes dropped
    // so ResolveDir gets a final component.
    std::string dos_dir(FirstWord(std::string_view(upper).substr(box + 4)));
    while (!dos_dir.empty() && dos_dir.back() == '\\') dos_dir.pop_back();
    std::string host_dir;
    LinkTotals& link = links_[current];
    // Paths shorter than 3 characters, such as a bare "C:", are not summed.
    if (dos_dir.size() >= 3 && ResolveDir(dos_dir, &host_dir)) SumDirectory(host_dir, false, &link);
  });
}

bool Floor::Run(std::int64_t* total) {
  std::string ctl, mailer_ctl_text;
  // Without a readable tally.ctl, Run fails.
  if (!ReadSmallFile(node_ + "/tally.ctl", &ctl)) return false;
  std::string mailer_ctl;
  ForEachLine(ctl, [&](std::string_view line) {
    const std::string upper = Upper(line);
    // Keys are matched in any case at the start of a line and values keep their case; a later line
    // overrides an earlier one.
    if (upper.rfind("DRIVEC ", 0) == 0) drive_c_ = FirstWord(line.substr(7));
    if (upper.rfind("MAILERCTL ", 0) == 0) mailer_ctl = FirstWord(line.substr(10));
  });
  std::string host, netmail, boxes, subst, sys_path;
  struct stat st;
  // A missing MailerCtl key leaves "", which has no file name, so Run fails.
  if (!ResolveFile(mailer_ctl, &host, &st) || !ReadSmallFile(host, &mailer_ctl_text)) return false;
  ForEachLine(mailer_ctl_text, [&](std::string_view line) {
    // Values come back upper-cased; ResolveDir and ResolveFile tolerate that through their
    // case-blind listings.
    const std::string upper = Upper(TrimBlanks(line));
    const std::string_view u = upper;
    if (u.rfind("MAIL_OUT ", 0) == 0) netmail = FirstWord(u.substr(9));
    if (u.rfind("FILEBOXES ", 0) == 0) boxes = FirstWord(u.substr(10));
    // Both spellings of the file-box key are accepted, and the later line wins.
    if (u.rfind("FILE_BOXES ", 0) == 0) boxes = FirstWord(u.substr(11));
    if (u.rfind("SUBSTLIST ", 0) == 0) subst = FirstWord(u.substr(10));
    if (u.rfind("SYS_PATH ", 0) == 0) sys_path = FirstWord(u.substr(9));
  });
  // Trailing backslashes would leave ResolveDir an empty last component, which fails.
  for (std::string* dir : {&netmail, &boxes, &sys_path}) {
    while (!dir->empty() && dir->back() == '\\') dir->pop_back();
  }
  ScanNetMail(netmail);
  if (!boxes.empty()) ScanBoxes(boxes);
  // A list name with no "\" or ":" is taken under SYS_PATH: "SUBST.LST" with SYS_PATH "C:\T"
  // becomes "C:\T\SUBST.LST".
  if (!subst.empty()) ScanSubstList(subst.find_first_of("\\:") == std::string::npos ? sys_path + "\\" + subst : subst);
  *total = 0;
  // The total adds every link's three sums; oldest plays no part.
  for (const auto& [key, link] : links_) *total += link.netmail + link.arcmail + link.files;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor_scan NODE_DIR\n");
    return 2;
  }
  std::int64_t total = 0;
  // Fails only when tally.ctl or the mailer control file cannot be read; missing directories just
  // add nothing.
  if (!Floor(argv[1]).Run(&total)) {
    std::fprintf(stderr, "floor_scan: cannot read the node's control files\n");
    return 1;
  }
  std::printf("%lld\n", static_cast<long long>(total));
  return 0;
}
