/*
 * Builds a synthetic BinkleyTerm-style hub on disk and adds up, while writing, the bytes that a
 * correct scan should count. GenerateBsoNode makes a temporary BsoGenerator whose Run checks the
 * parameters, refuses an existing directory and creates the tree. It then calls WriteLink once per
 * link and WriteControlFile last. Every write goes through WriteFile, which stores the failure
 * message in error_ for Run to hand back. counted_ and file_seq_ grow across all links, so
 * WriteControlFile has to run after the last link to record their final values.
 */
#include "bench/bso_gen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <sstream>
#include <string_view>

#include "bench/node_gen.h"

namespace bench {

namespace {

// Day codes for bundle extensions; a file's sequence number picks one, so bundle names cycle
// through the week.
constexpr const char* kDayCodes[7] = {"su", "mo", "tu", "we", "th", "fr", "sa"};
// Flow file extension picked by link % 5, so link 7 gets "hlo".
constexpr const char* kFlowExts[5] = {"flo", "clo", "hlo", "dlo", "ilo"};
// Leading marks put before the path of a file that exists, each drawn with equal chance; "" leaves
// the path bare. A scan drops one such leading character before the stat.
constexpr const char* kPrefixes[4] = {"", "^", "#", "-"};

class BsoGenerator {
 public:
  BsoGenerator(const std::string& dir, const BsoParams& p) : p_(p), rng_(p.seed), root_(dir) {}

  bool Run(std::int64_t* counted_bytes, std::string* error);

 private:
  // A new distribution object on each call, drawing from the shared rng_, so every call uses up
  // engine draws in call order.
  double Uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }
  // Writes `data`, or, when `data` is empty, a sparse file of `size` bytes,
  // last written `age_days` before now.
  bool WriteFile(const std::string& path, std::string_view data, std::int64_t size, int age_days);
  bool WriteLink(int link, int lines);
  bool WriteControlFile();

  // Held by reference, so the BsoParams passed in must outlive the generator; GenerateBsoNode's
  // temporary generator does.
  const BsoParams& p_;
  std::mt19937 rng_;
  std::string root_;
  // Read once at construction, so every file's age is measured from the same instant.
  std::time_t now_ = std::time(nullptr);
  // Bytes a correct scan counts: each packet plus each written file that a flow line names without
  // "~".
  std::int64_t counted_ = 0;
  // Runs on across links, so each named file gets its own name; gen.info reports its final value
  // as the number of files named.
  unsigned file_seq_ = 0;
  std::string error_;
};

bool BsoGenerator::WriteFile(const std::string& path, std::string_view data, std::int64_t size, int age_days) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = fd >= 0;
  if (ok && !data.empty()) ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  // Sparse case: ftruncate grows the empty file to `size` bytes without writing data. When `data`
  // is given, `size` is ignored.
  if (ok && data.empty()) ok = ::ftruncate(fd, size) == 0;
  if (ok) {
    // An age_days of 3 sets both access and modification time to now minus 259200 seconds.
    const std::time_t when = now_ - std::time_t{age_days} * 86400;
    const timespec times[2] = {{when, 0}, {when, 0}};
    ok = ::futimens(fd, times) == 0;
  }
  // The close is checked even after an earlier failure, so the descriptor is released; a failing
  // close also fails the write.
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) error_ = "cannot write " + path + ": " + std::strerror(errno);
  return ok;
}

// Link `link` is 2:(5000 + link / 1000)/(link % 1000 + 1): a packet, and a
// flow file of `lines` lines, half of them bundles in the outbound.
bool BsoGenerator::WriteLink(int link, int lines) {
  char base[16];
  // Link 1234 gives net 5001 = 0x1389 and node 235 = 0xeb, so the base name is "138900eb".
  std::snprintf(base, sizeof base, "%04x%04x", 5000u + static_cast<unsigned>(link / 1000),
                static_cast<unsigned>(link % 1000 + 1));
  // Packet of 200 to 20199 bytes, written for every link and counted once written.
  const std::int64_t packet = 200 + static_cast<std::int64_t>(rng_() % 20000);
  if (!WriteFile(root_ + "/outb/" + base + ".out", {}, packet, static_cast<int>(rng_() % 30))) return false;
  counted_ += packet;

  std::string flow;
  for (int i = 0; i < lines; ++i) {
    const unsigned seq = file_seq_++;
    const bool bundle = rng_() % 2 == 0;
    char name[32];
    if (bundle) {
      // Bundles go in outb: seq 10 gives day code "we" (10 % 7 = 3) and digit 1 (10 / 7 % 10), so
      // "0000000a.we1".
      std::snprintf(name, sizeof name, "%08x.%s%u", seq, kDayCodes[seq % 7], seq / 7 % 10);
    } else {
      // Other files go in files/: seq 10 gives "f0000010.zip".
      std::snprintf(name, sizeof name, "f%07u.zip", seq);
    }
    const std::string path = root_ + (bundle ? "/outb/" : "/files/") + name;
    // One draw splits the lines by share: with 0.05 and 0.05, u below 0.05 means sent, below 0.10
    // means missing, and anything else means written. The size is drawn for every line, even when
    // no file is written.
    const double u = Uniform();
    const std::int64_t size = 1000 + static_cast<std::int64_t>(rng_() % 500000);
    if (u < p_.sent_share) {
      flow += "~" + path + "\r\n";  // sent: the file is gone
    } else if (u < p_.sent_share + p_.missing_share) {
      // Named but never written, so a scan's stat finds nothing and adds no bytes.
      flow += path + "\r\n";
    } else {
      if (!WriteFile(path, {}, size, static_cast<int>(rng_() % 30))) return false;
      counted_ += size;
      // The prefix draw happens only for written files; the file's size counts whatever prefix it
      // gets.
      flow += std::string(kPrefixes[rng_() % 4]) + path + "\r\n";
    }
  }
  // The flow file is written after every file it names; its own size is not added to counted_.
  return WriteFile(root_ + "/outb/" + base + "." + kFlowExts[link % 5], flow, 0, static_cast<int>(rng_() % 30));
}

bool BsoGenerator::WriteControlFile() {
  // tally.ctl is the fixed BSO header lines followed by kAllOutputsCtl.
  const std::string tally =
      std::string("; tally.ctl of a generated benchmark hub: a BinkleyTerm-style outbound, all six outputs\r\n"
      "Mailer           BSO\r\n"
      "Address          2:5020/1.0\r\n"
      "Origin           Bench_Hub\r\n"
      "Outbound         outb\r\n") +
      kAllOutputsCtl;
  // gen.info records the parameters and counted_, so a scan's sum can be checked against it later.
  std::ostringstream info;
  info << "params: " << p_.Describe() << "\n"
       << "counted_bytes: " << counted_ << "\n"
       << "flow files: " << p_.links << ", lines " << p_.flow_lines << ", files named " << file_seq_ << "\n";
  // Both files get age 0; the && skips gen.info when tally.ctl fails.
  return WriteFile(root_ + "/tally.ctl", tally, 0, 0) && WriteFile(root_ + "/gen.info", info.str(), 0, 0);
}

bool BsoGenerator::Run(std::int64_t* counted_bytes, std::string* error) {
  // Parameters are checked before anything touches the disk.
  if (p_.links < 1 || p_.links > 65535 || p_.flow_lines < 0 || p_.sent_share < 0 || p_.missing_share < 0 ||
      p_.sent_share + p_.missing_share > 1) {
    *error = "parameters out of range (links 1..65535, shares 0..1)";
    return false;
  }
  std::error_code ec;
  // With an error code, exists returns false when the check itself fails, and creation is then
  // attempted.
  if (std::filesystem::exists(root_, ec)) {
    *error = root_ + " exists already";
    return false;
  }
  // Every subdirectory is made up front; WriteLink writes only into outb and files.
  for (const char* sub : {"/outb", "/files", "/msgbase/summary", "/msgbase/topten", "/squish"}) {
    std::filesystem::create_directories(root_ + sub, ec);
    if (ec) {
      *error = "cannot create " + root_ + sub + ": " + ec.message();
      return false;
    }
  }
  bool ok = true;
  for (int link = 0; ok && link < p_.links; ++link) {
    // The lines shared out evenly, the first links taking the remainder.
    const int lines = p_.flow_lines / p_.links + (link < p_.flow_lines % p_.links ? 1 : 0);
    ok = WriteLink(link, lines);
  }
  if (ok) ok = WriteControlFile();
  if (!ok) {
    *error = error_;
    return false;
  }
  *counted_bytes = counted_;
  return true;
}

}  // namespace

std::string BsoParams::Describe() const {
  std::ostringstream s;
  // Every field goes into the line, so two equal lines come from equal parameters.
  s << "bso flow_lines=" << flow_lines << " links=" << links << " sent_share=" << sent_share
    << " missing_share=" << missing_share << " seed=" << seed;
  return s.str();
}

bool GenerateBsoNode(const std::string& dir, const BsoParams& params, std::int64_t* counted_bytes,
                     std::string* error) {
  // The generator lives only for this call, so no state carries over between calls.
  return BsoGenerator(dir, params).Run(counted_bytes, error);
}

}  // namespace bench
