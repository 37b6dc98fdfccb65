#include "bench/hub_gen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

#include "bench/node_gen.h"

namespace bench {

namespace {

constexpr const char* kDayCodes[7] = {"su", "mo", "tu", "we", "th", "fr", "sa"};
// The flavours, normal, crash, hold, direct and immediate, with the share
// in percent of the packets and of the flow files of each: direct and
// immediate mail are rare on a hub.
constexpr const char* kPacketExts[5] = {"out", "cut", "hut", "dut", "iut"};
constexpr const char* kFlowExts[5] = {"flo", "clo", "hlo", "dlo", "ilo"};
constexpr int kPacketShares[5] = {40, 20, 20, 12, 8};
constexpr int kFlowShares[5] = {50, 20, 20, 7, 3};
// The prefixes of a line that names a file to send: send it, then leave
// it ("" and "@"), truncate it ("#") or delete it ("^" and "-").
constexpr const char* kSendPrefixes[5] = {"", "^", "#", "-", "@"};

// Links of the same net share a net number: 1,000 nodes to a net.
void LinkBase(int link, char (&base)[16]) {
  std::snprintf(base, sizeof base, "%04x%04x", 5000u + static_cast<unsigned>(link / 1000),
                static_cast<unsigned>(link % 1000 + 1));
}

int FlowFilesOf(int link) { return link % 3 == 0 ? 2 : 1; }

class HubGenerator {
 public:
  HubGenerator(const std::string& dir, const HubParams& p)
      : p_(p), rng_(p.seed), root_(std::filesystem::absolute(dir).lexically_normal().string()) {}

  bool Run(HubSummary* summary, std::string* error);

 private:
  double Uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }
  int Age() { return static_cast<int>(rng_() % 30); }
  // `count` distinct flavours (0 to 4), each drawn by `shares`.
  std::vector<int> Flavours(int count, const int (&shares)[5]);
  // Writes `data`, or, when `data` is empty, a sparse file of `size` bytes,
  // last written `age_days` before now.
  bool WriteFile(const std::string& path, std::string_view data, std::int64_t size, int age_days);
  bool WriteLink(int link, int first_flow, int flow_files);
  // The text of the `lines` lines of one flow file, ending each with `eol`;
  // writes the files that they name and that are there.
  bool FlowText(int lines, const char* eol, std::string* text);
  bool WriteControlFiles();

  const HubParams& p_;
  std::mt19937 rng_;
  std::string root_;
  std::time_t now_ = std::time(nullptr);
  HubSummary s_;
  unsigned file_seq_ = 0;
  int total_flow_ = 0;  // flow files in all: two for every third link, one for the others
  std::string error_;
};

bool HubGenerator::WriteFile(const std::string& path, std::string_view data, std::int64_t size, int age_days) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = fd >= 0;
  if (ok && !data.empty()) ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  if (ok && data.empty()) ok = ::ftruncate(fd, size) == 0;
  if (ok) {
    const std::time_t when = now_ - std::time_t{age_days} * 86400;
    const timespec times[2] = {{when, 0}, {when, 0}};
    ok = ::futimens(fd, times) == 0;
  }
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) error_ = "cannot write " + path + ": " + std::strerror(errno);
  return ok;
}

std::vector<int> HubGenerator::Flavours(int count, const int (&shares)[5]) {
  std::vector<int> picked;
  while (static_cast<int>(picked.size()) < count) {
    int draw = static_cast<int>(rng_() % 100), flavour = 0;
    while (draw >= shares[flavour]) draw -= shares[flavour++];
    if (std::find(picked.begin(), picked.end(), flavour) == picked.end()) picked.push_back(flavour);
  }
  return picked;
}

bool HubGenerator::FlowText(int lines, const char* eol, std::string* text) {
  for (int i = 0; i < lines; ++i) {
    const unsigned seq = file_seq_++;
    const bool bundle = rng_() % 2 == 0;
    char name[32];
    if (bundle) {
      std::snprintf(name, sizeof name, "%08x.%s%u", seq, kDayCodes[seq % 7], seq / 7 % 10);
    } else {
      std::snprintf(name, sizeof name, "f%07u.zip", seq);
    }
    const std::string path = root_ + (bundle ? "/outb/" : "/files/") + name;
    const double u = Uniform();
    ++s_.flow_lines;
    if (u < p_.sent_share) {
      *text += "~" + path + eol;  // sent: the file is gone
    } else if (u < p_.sent_share + p_.comment_share) {
      *text += (seq % 2 == 0 ? ";" + std::string(name) + " waits for the next session" : "!" + path) + eol;
    } else {
      ++s_.named_lines;
      const std::string prefix = kSendPrefixes[rng_() % 5];
      const std::int64_t size = 1000 + static_cast<std::int64_t>(rng_() % 500000);
      if (Uniform() < p_.missing_share) {
        ++s_.missing_files;
      } else {
        if (!WriteFile(path, {}, size, Age())) return false;
        s_.counted_bytes += size;
      }
      *text += prefix + path + eol;
    }
  }
  return true;
}

// Link `link` is 2:(5000 + link / 1000)/(link % 1000 + 1). Its packets,
// and its flow files, are of distinct flavours; the flow files,
// `flow_files` of them, are numbers `first_flow`... of all flow files,
// whose lines are shared out evenly. Every other link ends its lines with CR LF, the others with LF.
bool HubGenerator::WriteLink(int link, int first_flow, int flow_files) {
  char base[16];
  LinkBase(link, base);
  const std::string stem = root_ + "/outb/" + base + ".";
  const int packets = p_.packets / p_.links + (link < p_.packets % p_.links ? 1 : 0);
  for (const int flavour : Flavours(packets, kPacketShares)) {
    const std::int64_t size = 200 + static_cast<std::int64_t>(rng_() % 20000);
    if (!WriteFile(stem + kPacketExts[flavour], {}, size, Age())) return false;
    s_.counted_bytes += size;
    ++s_.packets;
  }
  const std::vector<int> flavours = Flavours(flow_files, kFlowShares);
  for (int k = 0; k < flow_files; ++k) {
    const int number = first_flow + k;
    const int lines = p_.flow_lines / total_flow_ + (number < p_.flow_lines % total_flow_ ? 1 : 0);
    std::string text;
    if (!FlowText(lines, link % 2 == 0 ? "\r\n" : "\n", &text)) return false;
    if (!WriteFile(stem + kFlowExts[flavours[k]], text, 0, Age())) return false;
    ++s_.flow_files;
  }
  if (Uniform() < p_.request_share) {
    const std::string request = "FILES\r\nNODELIST.Z*\r\n";
    if (!WriteFile(stem + "req", request, 0, Age())) return false;
    s_.counted_bytes += static_cast<std::int64_t>(request.size());
    ++s_.requests;
  }
  return true;
}

bool HubGenerator::WriteControlFiles() {
  const std::string plain =
      "; tally.ctl of a generated benchmark hub: a BinkleyTerm-style outbound, nothing to write\r\n"
      "Mailer           BSO\r\n"
      "Address          2:5020/1.0\r\n"
      "Origin           Bench_Hub\r\n"
      "Outbound         outb\r\n";
  // Every output: the six reports, and the newer ones, whose keys a build
  // that does not know them passes over.
  const std::string all = plain + kAllOutputsCtl +
                          "ReportAges       ages.txt\r\n"
                          "HTMLReport       status.html\r\n"
                          "PrometheusFile   tally.prom\r\n";
  const std::string ifmail = "# ifcico's configuration for ifstat on the generated hub\n"
                             "address   2:5020/1\n"
                             "outbound  " + root_ + "/outb\n"
                             "logfile   " + root_ + "/ifmail.log\n"
                             "debugfile " + root_ + "/ifmail.debug\n"
                             "verbose   0\n";
  std::ostringstream info;
  info << "params: " << p_.Describe() << "\n"
       << "counted_bytes: " << s_.counted_bytes << "\n"
       << "links: " << p_.links << ", packets " << s_.packets << ", flow files " << s_.flow_files << ", requests "
       << s_.requests << "\n"
       << "flow-file lines: " << s_.flow_lines << ", naming a file " << s_.named_lines << ", of them missing "
       << s_.missing_files << "\n";
  return WriteFile(root_ + "/tally.ctl", plain, 0, 0) && WriteFile(root_ + "/tally-all.ctl", all, 0, 0) &&
         WriteFile(root_ + "/ifmail.config", ifmail, 0, 0) && WriteFile(root_ + "/gen.info", info.str(), 0, 0);
}

bool HubGenerator::Run(HubSummary* summary, std::string* error) {
  if (p_.links < 1 || p_.links > 65535 || p_.packets < p_.links || p_.packets > 5 * p_.links || p_.flow_lines < 0 ||
      p_.sent_share < 0 || p_.comment_share < 0 || p_.sent_share + p_.comment_share > 1 || p_.missing_share < 0 ||
      p_.missing_share > 1 || p_.request_share < 0 || p_.request_share > 1) {
    *error = "parameters out of range (links 1..65535, packets links..5*links, shares 0..1)";
    return false;
  }
  std::error_code ec;
  if (std::filesystem::exists(root_, ec)) {
    *error = root_ + " exists already";
    return false;
  }
  for (const char* sub : {"/outb", "/files", "/msgbase/summary", "/msgbase/topten", "/msgbase/ages", "/squish"}) {
    std::filesystem::create_directories(root_ + sub, ec);
    if (ec) {
      *error = "cannot create " + root_ + sub + ": " + ec.message();
      return false;
    }
  }
  for (int link = 0; link < p_.links; ++link) total_flow_ += FlowFilesOf(link);
  bool ok = true;
  int flow = 0;
  for (int link = 0; ok && link < p_.links; ++link) {
    const int flow_files = FlowFilesOf(link);
    ok = WriteLink(link, flow, flow_files);
    flow += flow_files;
  }
  if (ok) ok = WriteControlFiles();
  if (!ok) {
    *error = error_;
    return false;
  }
  *summary = s_;
  return true;
}

}  // namespace

std::string HubParams::Describe() const {
  std::ostringstream s;
  s << "hub flavours=weighted links=" << links << " packets=" << packets << " flow_lines=" << flow_lines << " sent_share=" << sent_share
    << " comment_share=" << comment_share << " missing_share=" << missing_share
    << " request_share=" << request_share << " seed=" << seed;
  return s.str();
}

bool GenerateHubNode(const std::string& dir, const HubParams& params, HubSummary* summary, std::string* error) {
  return HubGenerator(dir, params).Run(summary, error);
}

}  // namespace bench
