// run_bench: the benchmark of tally against the floor scan (see README.md).
//
// Generates nodes of 10,000 and 100,000 NetMail messages (names on disk in
// lower case, and once more with names that match the DOS paths' case),
// runs tally and floor_scan in each, warm, and prints the median wall and
// CPU time and the peak RSS of each, their ratio, the growth of tally's
// time from 10,000 to 100,000 messages, and the time of one posting into a
// Squish base of 100,000 messages against an empty one.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bso_gen.h"
#include "bench/hub_gen.h"
#include "bench/node_gen.h"
#include "bench/posting_bench.h"
#include "bench/squish_gen.h"
#include "fido/address.h"
#include "msgbase/posting_header.h"
#include "msgbase/squish_writer.h"
#include "platform/env.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Measure {
  double wall = 0;  // seconds
  double cpu = 0;   // user + system seconds
  double user = 0;  // user seconds
  long rss_kb = 0;  // peak resident set
  int status = -1;  // exit status, -1 when it did not exit normally
};

// Runs argv[0] with cwd `dir`, its output into `log`. The peak RSS comes
// from wait4; run_bench keeps its own heap small, so that the forked
// child's copy of it stays below what the program itself reaches.
Measure RunProcess(const std::vector<std::string>& argv, const std::string& dir, const std::string& log) {
  Measure m;
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  rusage ru{};
  if (pid < 0 || ::wait4(pid, &status, 0, &ru) != pid) return m;
  m.wall = Seconds(Clock::now() - start);
  m.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
          static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  m.user = static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1e6;
  m.rss_kb = ru.ru_maxrss;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return m;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Summary {
  Measure tally, floor;  // medians of time, highest RSS
};

Summary Summarize(const std::vector<Measure>& tally, const std::vector<Measure>& floor) {
  Summary s;
  auto fold = [](const std::vector<Measure>& runs, Measure* out) {
    std::vector<double> wall, cpu;
    for (const Measure& m : runs) {
      wall.push_back(m.wall);
      cpu.push_back(m.cpu);
      out->rss_kb = std::max(out->rss_kb, m.rss_kb);
    }
    out->wall = Median(wall);
    out->cpu = Median(cpu);
    out->status = runs.empty() ? -1 : runs.back().status;
  };
  fold(tally, &s.tally);
  fold(floor, &s.floor);
  return s;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Removes what tally wrote in a node, so that every run posts alike.
void ResetOutputs(const std::string& node) {
  std::error_code ec;
  fs::remove(node + "/summary.txt", ec);
  fs::remove(node + "/topten.txt", ec);
  for (const char* dir : {"/msgbase/summary", "/msgbase/topten", "/squish"}) {
    for (const auto& e : fs::directory_iterator(node + dir, ec)) fs::remove(e.path(), ec);
  }
}

// Which of the six outputs a tally run left behind.
std::string OutputsWritten(const std::string& node) {
  std::error_code ec;
  int found = 0;
  std::string missing;
  auto check = [&](const std::string& path, const char* what) {
    if (fs::exists(path, ec) && fs::file_size(path, ec) > 0) {
      ++found;
    } else {
      missing += missing.empty() ? what : std::string(", ") + what;
    }
  };
  check(node + "/summary.txt", "summary.txt");
  check(node + "/topten.txt", "topten.txt");
  check(node + "/msgbase/summary/1.msg", "*.msg summary");
  check(node + "/msgbase/topten/1.msg", "*.msg top ten");
  check(node + "/squish/summary.sqd", "Squish summary");
  check(node + "/squish/topten.sqd", "Squish top ten");
  return std::to_string(found) + "/6 outputs written" + (missing.empty() ? "" : " (missing: " + missing + ")");
}

// The Summary column of the "Total OutBound" line of the summary report
// (code page 437: columns are split by the byte B3 hex), in bytes; the
// unit K, M, G or T multiplies by 1024 for each step. Sets *unit to that
// multiplier. -1 when the line is not there.
std::int64_t ReportedTotal(const std::string& summary, std::int64_t* unit) {
  const std::size_t at = summary.find("Total OutBound");
  if (at == std::string::npos) return -1;
  std::string line = summary.substr(at, summary.find('\n', at) - at);
  std::size_t field = 0;
  std::string text;
  for (char c : line) {
    if (c == '\xB3') {
      ++field;
    } else if (field == 4) {
      text += c;
    }
  }
  std::int64_t value = 0;
  *unit = 1;
  for (char c : text) {
    if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
    for (const char* u = "KMGT"; *u != 0; ++u) {
      if (c == *u) *unit = std::int64_t{1} << (10 * (u - "KMGT" + 1));
    }
  }
  return value * *unit;
}

struct NodeCase {
  std::string name, label;
  bench::NodeParams params;
  Summary result;
  bool ran = false;
};

struct Options {
  std::string tally, scratch = "/tmp/tally-bench", bin_dir;
  int runs = 3;
  int squish_reps = 21;
  bool regen = false, quick = false;
  bool cold = false;  // drop the page cache before each timed run
  bool callgrind = false;  // count the hub programs' instructions too
  std::vector<std::string> only;  // node names to run (by their start); empty: all
  bench::BsoParams hub;           // the shape of the "bso-" node
};

// The "bso-" node is a hub with a BinkleyTerm-style outbound (bso_gen),
// measured against bso_floor; its flow-file lines stand for messages.
bool IsHub(const NodeCase& c) { return c.name.rfind("bso-", 0) == 0; }

bool PrepareNode(const Options& o, NodeCase& c, std::int64_t* expected) {
  const std::string dir = o.scratch + "/" + c.name;
  std::string params;
  const std::string describe = IsHub(c) ? o.hub.Describe() : c.params.Describe();
  if (!o.regen && bench::ReadGenInfo(dir, &params, expected) && params == describe) return true;
  std::error_code ec;
  fs::remove_all(dir, ec);
  std::printf("  generating %s ... ", dir.c_str());
  std::fflush(stdout);
  const Clock::time_point start = Clock::now();
  bench::NodeSummary s;
  std::string error;
  if (IsHub(c)) {
    if (!bench::GenerateBsoNode(dir, o.hub, expected, &error)) {
      std::printf("failed: %s\n", error.c_str());
      return false;
    }
    std::printf("%.1f s (%d flow-file lines, %d links)\n", Seconds(Clock::now() - start), o.hub.flow_lines,
                o.hub.links);
    return true;
  }
  if (!bench::GenerateNode(dir, c.params, &s, &error)) {
    std::printf("failed: %s\n", error.c_str());
    return false;
  }
  std::printf("%.1f s (%d messages, %d attached files, %d box files)\n", Seconds(Clock::now() - start),
              s.messages, s.attached_files, s.box_files);
  *expected = s.counted_bytes;
  return true;
}

// Writes what is dirty and drops the page, directory and inode caches of
// the whole machine (root only). False when the system refuses.
bool DropCaches() {
  ::sync();
  const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, "3\n", 2) == 2;
  ::close(fd);
  return ok;
}

void RunNode(const Options& o, NodeCase& c) {
  std::int64_t expected = 0;
  if (!PrepareNode(o, c, &expected)) return;
  const std::string dir = o.scratch + "/" + c.name;
  const std::vector<std::string> tally = {o.tally};
  const std::vector<std::string> floor = {o.bin_dir + (IsHub(c) ? "/bso_floor" : "/floor_scan"), dir};
  const std::string tally_log = o.scratch + "/" + c.name + ".tally.log";
  const std::string floor_log = o.scratch + "/" + c.name + ".floor.log";

  // Warm the page cache and the directory caches first.
  ResetOutputs(dir);
  RunProcess(tally, dir, tally_log);
  RunProcess(floor, dir, floor_log);
  std::vector<Measure> tally_runs, floor_runs;
  for (int r = 0; r < o.runs; ++r) {
    ResetOutputs(dir);
    if (o.cold) DropCaches();
    tally_runs.push_back(RunProcess(tally, dir, tally_log));
    if (o.cold) DropCaches();
    floor_runs.push_back(RunProcess(floor, dir, floor_log));
  }
  c.result = Summarize(tally_runs, floor_runs);
  c.ran = true;

  const std::string floor_out = ReadText(floor_log);
  const long long floor_total = std::atoll(floor_out.c_str());
  std::printf("  %-44s tally exit %d, %s\n", c.label.c_str(), c.result.tally.status, OutputsWritten(dir).c_str());
  if (floor_total != expected) {
    std::printf("  %-44s floor counted %lld bytes, the generator %lld: the floor is wrong\n", "", floor_total,
                static_cast<long long>(expected));
  }
  std::int64_t unit = 1;
  const std::int64_t reported = ReportedTotal(ReadText(dir + "/summary.txt"), &unit);
  if (reported >= 0 && (reported > expected + unit || reported + unit < expected)) {
    std::printf("  %-44s tally's summary totals %lld bytes (to within %lld), the generator %lld\n", "",
                static_cast<long long>(reported), static_cast<long long>(unit), static_cast<long long>(expected));
  }
  if (c.result.tally.status != 0) {
    std::string log = ReadText(tally_log);
    if (log.size() > 300) log = "..." + log.substr(log.size() - 300);
    std::printf("  %-44s tally's console: %s\n", "", log.c_str());
  }
}

// One posting of a summary-sized report into the base at `base` (in
// `dir`), through a fresh Env as in a run of tally; its time in seconds.
double PostOnce(const std::string& dir, const std::string& base, bool* ok) {
  const msgbase::MessageBody lines = bench::SummarySizedReport();
  const Clock::time_point start = Clock::now();
  const auto host = platform::NewHostEnv(dir);
  platform::Env& env = *host;
  fido::FidoAddress own{2, 5020, 1, 0};
  fido::MsgHeader header;
  msgbase::PreparePostingHeader(1, msgbase::BaseKind::kSquish, own, &header);
  msgbase::MsgId msg_id;
  msg_id.InitMsgId("2:5020/1.0", env.Now());
  *ok = msgbase::PostToSquishBase(env, base, header, lines, msg_id).ok() && *ok;
  return Seconds(Clock::now() - start);
}

struct SquishResult {
  double fresh = 0, empty = 0, big = 0;  // medians, seconds
  int big_messages = 0;
  bool ok = false, wrote = false;
};

SquishResult RunSquish(const Options& o) {
  SquishResult r;
  r.big_messages = o.quick ? 10000 : 100000;
  const std::string dir = o.scratch + "/squish-post";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  std::string error;
  std::printf("  generating a Squish base of %d messages ... ", r.big_messages);
  std::fflush(stdout);
  const Clock::time_point start = Clock::now();
  if (!bench::WriteSquishBase(dir + "/big", r.big_messages, 7, &error)) {
    std::printf("failed: %s\n", error.c_str());
    return r;
  }
  const std::uintmax_t big_size = fs::file_size(dir + "/big.sqd", ec);
  std::printf("%.1f s (%.1f MB)\n", Seconds(Clock::now() - start), static_cast<double>(big_size) / 1e6);

  bool ok = true;
  auto measure = [&](const std::string& base, auto setup) {
    std::vector<double> times;
    for (int rep = 0; rep <= o.squish_reps; ++rep) {
      setup();
      const double t = PostOnce(dir, base, &ok);
      if (rep > 0) times.push_back(t);  // the first one warms up
    }
    return Median(times);
  };
  r.fresh = measure("fresh", [&] {
    fs::remove(dir + "/fresh.sqd", ec);
    fs::remove(dir + "/fresh.sqi", ec);
  });
  r.empty = measure("empty", [&] { bench::WriteSquishBase(dir + "/empty", 0, 1, &error); });
  r.big = measure("big", [] {});
  r.ok = ok;
  r.wrote = fs::file_size(dir + "/big.sqd", ec) > big_size && fs::exists(dir + "/fresh.sqd", ec);
  return r;
}

std::string Mb(long kb) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(kb) / 1024.0);
  return buf;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// The machine's load averages over 1, 5 and 15 minutes, as uptime prints
// them: every time on a shared machine is read beside them.
std::string LoadAverage() {
  std::string text = ReadText("/proc/loadavg");
  const std::size_t end = text.find(' ', text.find(' ', text.find(' ') + 1) + 1);
  return end == std::string::npos ? "unknown" : text.substr(0, end);
}

// The first of `candidates` that is an executable file, else "".
std::string FindProgram(std::initializer_list<const char*> candidates) {
  for (const char* path : candidates) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

// ifstat reads its configuration from /etc/ifmail/config and from nowhere
// else. As root, run_bench moves itself into a mount namespace of its own
// (nothing mounted there is seen outside it) and binds `config` over that
// file, so that ifstat and nothing else sees the hub's outbound. Empty on
// success, else why ifstat cannot be run.
std::string BindIfmailConfig(const std::string& config) {
  static std::string bound, failure;
  if (bound == config) return "";
  if (!bound.empty() || !failure.empty()) return failure.empty() ? "a configuration is bound already" : failure;
  const char* target = "/etc/ifmail/config";
  if (::geteuid() != 0) {
    failure = "not root: ifstat reads only " + std::string(target) + ", which run_bench binds over as root";
  } else if (::access(target, F_OK) != 0) {
    failure = std::string(target) + " is not there to bind over";
  } else if (::unshare(CLONE_NEWNS) != 0) {
    failure = std::string("no private mount namespace: ") + std::strerror(errno);
  } else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             ::mount(config.c_str(), target, nullptr, MS_BIND, nullptr) != 0) {
    failure = std::string("cannot bind the configuration: ") + std::strerror(errno);
  }
  if (failure.empty()) bound = config;
  return failure;
}

// One program timed on the hub.
struct HubProgram {
  std::string label;
  std::vector<std::string> argv;
  std::string skipped;  // why it is not run; empty when it is
  std::vector<Measure> runs;
  Measure median;  // medians of time, highest RSS
};

// The median over the rounds of the ratio of a's CPU time to b's in the
// same round: each round runs every program once, one after the other, so
// that a burst of load weighs on both sides of a ratio alike.
double PairedRatio(const HubProgram& a, const HubProgram& b, bool wall) {
  std::vector<double> ratios;
  for (std::size_t r = 0; r < a.runs.size() && r < b.runs.size(); ++r) {
    const double x = wall ? a.runs[r].wall : a.runs[r].cpu, y = wall ? b.runs[r].wall : b.runs[r].cpu;
    if (y > 0) ratios.push_back(x / y);
  }
  return Median(ratios);
}

// Removes what the every-output run of tally wrote in the hub.
void ResetHubOutputs(const std::string& hub) {
  ResetOutputs(hub);
  std::error_code ec;
  for (const char* file : {"/hub.json", "/ages.txt", "/status.html", "/tally.prom"}) fs::remove(hub + file, ec);
  for (const auto& e : fs::directory_iterator(hub + "/msgbase/ages", ec)) fs::remove(e.path(), ec);
}

// With --callgrind: each program of the hub once more under valgrind's
// callgrind, and the instructions it executed, which the load of a busy
// machine does not change as it changes the times.
void CountInstructions(const Options& o, const std::string& dir, const std::vector<HubProgram>& programs) {
  const std::string valgrind = FindProgram({"/usr/bin/valgrind", "/usr/local/bin/valgrind"});
  if (valgrind.empty()) {
    std::printf("  instructions: not counted (valgrind is not installed)\n");
    return;
  }
  std::printf("  instructions executed (callgrind, one run each)\n");
  std::vector<double> counts(programs.size(), 0);
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const HubProgram& p = programs[i];
    if (!p.skipped.empty()) continue;
    if (i == 1) ResetHubOutputs(dir);  // the every-output run writes as it does when timed
    std::vector<std::string> argv = {valgrind, "--tool=callgrind", "--callgrind-out-file=/dev/null"};
    argv.insert(argv.end(), p.argv.begin(), p.argv.end());
    const std::string log = o.scratch + "/hub.callgrind." + std::to_string(i) + ".log";
    RunProcess(argv, dir, log);
    const std::string text = ReadText(log);
    const std::size_t at = text.find("Collected : ");
    if (at == std::string::npos) continue;
    std::string digits;
    for (std::size_t j = at + 12; j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) != 0); ++j) {
      digits += text[j];
    }
    counts[i] = std::atof(digits.c_str());
    std::printf("    %-34s %9.1f M\n", p.label.c_str(), counts[i] / 1e6);
  }
  const struct {
    const char* what;
    std::size_t a, b;
  } ratios[] = {{"tally plain / ifstat", 0, 4}, {"tally plain / floor", 0, 2}, {"tally every output / tally plain", 1, 0}};
  for (const auto& r : ratios) {
    if (counts[r.a] > 0 && counts[r.b] > 0) std::printf("    %-34s %6.2fx\n", r.what, counts[r.a] / counts[r.b]);
  }
}

// Times tally beside the floor of the hub and beside the listers of
// crashmail and ifcico, where they are installed, and prints the paired
// ratios.
void RunHub(const Options& o) {
  const bench::HubParams params;
  const std::string dir = o.scratch + "/hub-" + std::to_string(params.links);
  std::printf("\nhub: %d links, %d packets, %d flow-file lines (BinkleyTerm-style, every flavour and prefix)\n",
              params.links, params.packets, params.flow_lines);
  std::string described;
  std::int64_t expected = 0;
  if (o.regen || !bench::ReadGenInfo(dir, &described, &expected) || described != params.Describe()) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    std::printf("  generating %s ... ", dir.c_str());
    std::fflush(stdout);
    const Clock::time_point start = Clock::now();
    bench::HubSummary s;
    std::string error;
    if (!bench::GenerateHubNode(dir, params, &s, &error)) {
      std::printf("failed: %s\n", error.c_str());
      return;
    }
    std::printf("%.1f s (%d packets, %d flow files, %d requests; %d lines, %d naming a file, %d of them missing)\n",
                Seconds(Clock::now() - start), s.packets, s.flow_files, s.requests, s.flow_lines, s.named_lines,
                s.missing_files);
    expected = s.counted_bytes;
  }

  std::vector<HubProgram> programs = {
      {"tally -q (plain)", {o.tally, "-q"}, "", {}, {}},
      {"tally -q --json, every output", {o.tally, "-q", "-c", "tally-all.ctl", "--json", dir + "/hub.json"}, "", {}, {}},
      {"bso_floor", {o.bin_dir + "/bso_floor", dir}, "", {}, {}},
      {"crashlistout VERBOSE", {"", "DIRECTORY", dir + "/outb", "ZONE", "2", "VERBOSE"}, "", {}, {}},
      {"ifstat", {""}, "", {}, {}},
  };
  HubProgram &plain = programs[0], &every = programs[1], &floor = programs[2], &crash = programs[3],
             &ifstat = programs[4];
  crash.argv[0] = FindProgram({"/usr/bin/crashlistout", "/usr/local/bin/crashlistout"});
  if (crash.argv[0].empty()) crash.skipped = "not installed (Debian package crashmail)";
  // Not the ifstat that lists network interfaces: ifcico's, outside PATH.
  ifstat.argv[0] = FindProgram({"/usr/lib/ifmail/ifstat"});
  if (ifstat.argv[0].empty()) {
    ifstat.skipped = "not installed (Debian package ifcico)";
  } else {
    ifstat.skipped = BindIfmailConfig(dir + "/ifmail.config");
  }

  const int rounds = std::max(o.runs, 5);
  const std::string load_before = LoadAverage();
  auto run = [&](HubProgram& p, bool keep) {
    if (!p.skipped.empty()) return;
    if (&p == &every) ResetHubOutputs(dir);
    const Measure m = RunProcess(p.argv, dir, o.scratch + "/hub." + std::to_string(&p - programs.data()) + ".log");
    if (keep) p.runs.push_back(m);
  };
  for (HubProgram& p : programs) run(p, false);  // warm the caches
  for (int r = 0; r < rounds; ++r) {
    for (HubProgram& p : programs) run(p, true);
  }
  const std::string load_after = LoadAverage();

  for (HubProgram& p : programs) {
    std::vector<double> wall, cpu, user;
    for (const Measure& m : p.runs) {
      wall.push_back(m.wall);
      cpu.push_back(m.cpu);
      user.push_back(m.user);
      p.median.rss_kb = std::max(p.median.rss_kb, m.rss_kb);
      if (m.status != 0) p.median.status = m.status;
    }
    if (p.median.status == -1 && !p.runs.empty()) p.median.status = 0;
    p.median.wall = Median(wall);
    p.median.cpu = Median(cpu);
    p.median.user = Median(user);
  }

  std::printf("  %d rounds, each program once a round; load average %s before, %s after\n", rounds,
              load_before.c_str(), load_after.c_str());
  std::printf("  %-32s %9s %9s %9s %9s  %s\n", "program", "wall", "cpu", "user", "RSS", "exit");
  for (const HubProgram& p : programs) {
    if (!p.skipped.empty()) {
      std::printf("  %-32s skipped: %s\n", p.label.c_str(), p.skipped.c_str());
      continue;
    }
    std::printf("  %-32s %7.3f s %7.3f s %7.3f s %9s  %d\n", p.label.c_str(), p.median.wall, p.median.cpu,
                p.median.user, Mb(p.median.rss_kb).c_str(), p.median.status);
  }
  const long long floor_total = std::atoll(ReadText(o.scratch + "/hub.2.log").c_str());
  if (floor_total != expected) {
    std::printf("  the floor counted %lld bytes, the generator %lld: the floor is wrong\n", floor_total,
                static_cast<long long>(expected));
  }
  std::int64_t unit = 1;
  const std::int64_t reported = ReportedTotal(ReadText(dir + "/summary.txt"), &unit);
  if (reported < 0 || reported > expected + unit || reported + unit < expected) {
    std::printf("  tally's summary totals %lld bytes (to within %lld), the generator %lld\n",
                static_cast<long long>(reported), static_cast<long long>(unit), static_cast<long long>(expected));
  }
  std::printf("  every output: %s\n", OutputsWritten(dir).c_str());

  std::printf("  ratios (paired medians of CPU time, wall in brackets)\n");
  struct Target {
    const char* what;
    const HubProgram &a, &b;
    double at_most;  // 0: no target, shown for comparison
  };
  const Target targets[] = {
      {"tally plain / ifstat", plain, ifstat, 1.00},
      {"tally plain / crashlistout", plain, crash, 0},
      {"tally plain / floor", plain, floor, 1.10},
      {"tally every output / tally plain", every, plain, 1.15},
  };
  for (const Target& t : targets) {
    if (!t.a.skipped.empty() || !t.b.skipped.empty() || t.a.runs.empty() || t.b.runs.empty()) {
      std::printf("    %-34s (not measured: %s skipped)\n", t.what,
                  (t.a.skipped.empty() ? t.b.label : t.a.label).c_str());
      continue;
    }
    const double ratio = PairedRatio(t.a, t.b, false);
    std::printf("    %-34s %6.2fx (%.2fx)", t.what, ratio, PairedRatio(t.a, t.b, true));
    if (t.at_most > 0) std::printf("   target <= %.2fx: %s", t.at_most, Verdict(ratio <= t.at_most));
    std::printf("\n");
  }
  std::printf("  peak RSS: tally plain %s, every output %s\n", Mb(plain.median.rss_kb).c_str(),
              Mb(every.median.rss_kb).c_str());
  if (o.callgrind) CountInstructions(o, dir, programs);
}

void Usage() {
  std::fprintf(stderr,
               "usage: run_bench [--scratch DIR] [--runs N] [--regen] [--quick] [--only NODE]... [--no-squish] [--cold] [--callgrind] [TALLY]\n"
               "  TALLY      the tally binary (default: ../tally beside this program)\n"
               "  --scratch  where the nodes are generated (/tmp/tally-bench); kept for later runs\n"
               "  --runs     timed runs per program and node, after one warm-up run (3)\n"
               "  --regen    generate the nodes anew even when they are there already\n"
               "  --quick    nodes of 1,000 and 10,000 messages and a Squish base of 10,000\n"
               "  --only     run only the nodes whose names start so (node-, wild-, words-, empty-, bso-, hub-)\n"
               "  --no-squish  leave out the Squish posting figure\n"
               "  --cold     drop the page cache before each timed run (root; the whole machine's cache)\n"
               "  --callgrind  count the instructions of each hub program under valgrind, once each\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  o.bin_dir = n > 0 ? fs::path(std::string(self, static_cast<std::size_t>(n))).parent_path().string() : ".";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--scratch" && i + 1 < argc) o.scratch = argv[++i];
    else if (arg == "--runs" && i + 1 < argc) o.runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--regen") o.regen = true;
    else if (arg == "--quick") o.quick = true;
    else if (arg == "--only" && i + 1 < argc) o.only.emplace_back(argv[++i]);
    else if (arg == "--no-squish") o.squish_reps = 0;
    else if (arg == "--cold") o.cold = true;
    else if (arg == "--callgrind") o.callgrind = true;
    else if (!arg.empty() && arg[0] != '-' && o.tally.empty()) o.tally = arg;
    else Usage();
  }
  if (o.tally.empty()) o.tally = o.bin_dir + "/../tally";
  std::error_code ec;
  o.tally = fs::weakly_canonical(o.tally, ec).string();
  o.scratch = fs::absolute(o.scratch, ec).lexically_normal().string();
  if (::access(o.tally.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "run_bench: no tally at %s (build it, or name it as the argument)\n", o.tally.c_str());
    return 1;
  }
  fs::create_directories(o.scratch, ec);
  if (o.cold && !DropCaches()) {
    std::printf("--cold: this machine does not let the page cache be dropped (needs root and "
                "/proc/sys/vm/drop_caches); the runs are warm\n");
    o.cold = false;
  }

  const int small = o.quick ? 1000 : 10000, large = o.quick ? 10000 : 100000;
  auto with = [](int messages, bool match_case) {
    bench::NodeParams p;
    p.messages = messages;
    p.match_case = match_case;
    return p;
  };
  // The shapes that the common node does not build, each at its own size.
  const int out_dir_files = o.quick ? 7500 : 75000;
  auto wild = [&](int messages) {
    bench::NodeParams p = with(messages, false);
    p.wildcard_subjects = true;
    p.out_files = out_dir_files;
    return p;
  };
  bench::NodeParams words = with(large, false);
  words.words_per_subject = 12;
  bench::NodeParams empty = with(large, false);
  empty.attach_share = 1.0;
  empty.empty_bodies = true;
  const std::string dir_files = std::to_string(out_dir_files);
  std::vector<NodeCase> nodes = {
      {"node-" + std::to_string(small), std::to_string(small) + " messages, names differ in case",
       with(small, false), {}, false},
      {"node-" + std::to_string(large), std::to_string(large) + " messages, names differ in case",
       with(large, false), {}, false},
      {"node-" + std::to_string(large) + "-case", std::to_string(large) + " messages, names match case",
       with(large, true), {}, false},
      {"wild-" + std::to_string(small), std::to_string(small) + " msgs, wildcards, " + dir_files + " files",
       wild(small), {}, false},
      {"wild-" + std::to_string(large), std::to_string(large) + " msgs, wildcards, " + dir_files + " files",
       wild(large), {}, false},
      {"words-" + std::to_string(large), std::to_string(large) + " msgs, 12 words, half missing", words, {}, false},
      {"empty-" + std::to_string(large), std::to_string(large) + " attach msgs, empty bodies", empty, {}, false},
  };
  o.hub.flow_lines = large;
  nodes.push_back({"bso-" + std::to_string(large), std::to_string(large) + " BSO flow lines, 1000 links",
                   with(large, false), {}, false});

  std::printf("tally benchmark: %s\nscratch %s; median of %d %s runs, peak RSS the highest of them\n\n",
              o.tally.c_str(), o.scratch.c_str(), o.runs, o.cold ? "cold-cache" : "warm");
  for (NodeCase& c : nodes) {
    const bool picked = o.only.empty() || std::any_of(o.only.begin(), o.only.end(), [&c](const std::string& prefix) {
                          return c.name.rfind(prefix, 0) == 0;
                        });
    if (picked) RunNode(o, c);
  }
  // What a forked child that does nothing peaks at: the floor under every
  // RSS figure above.
  const Measure idle = RunProcess({"/bin/true"}, o.scratch, o.scratch + "/true.log");
  const SquishResult sq = o.squish_reps > 0 ? RunSquish(o) : SquishResult{};
  const std::vector<bench::PostingShape> postings =
      o.squish_reps > 0 ? bench::RunPostingShapes(o.scratch, o.squish_reps, o.quick) : std::vector<bench::PostingShape>{};

  const bool any_ran = std::any_of(nodes.begin(), nodes.end(), [](const NodeCase& c) { return c.ran; });
  if (any_ran) {
    std::printf("\n%-44s %9s %9s %9s | %9s %9s %9s | %7s %7s\n", "node (1,000 boxes of 10 files)", "tally", "cpu",
                "RSS", "floor", "cpu", "RSS", "wall", "cpu");
    for (const NodeCase& c : nodes) {
      if (!c.ran) continue;
      const Summary& s = c.result;
      std::printf("%-44s %7.3f s %7.3f s %9s | %7.3f s %7.3f s %9s | %6.2fx %6.2fx\n", c.label.c_str(), s.tally.wall,
                  s.tally.cpu, Mb(s.tally.rss_kb).c_str(), s.floor.wall, s.floor.cpu, Mb(s.floor.rss_kb).c_str(),
                  s.tally.wall / s.floor.wall, s.tally.cpu / std::max(s.floor.cpu, 1e-6));
    }
    std::printf("(a process that does nothing peaks at %s here)\n", Mb(idle.rss_kb).c_str());
  }

  if (any_ran || sq.big_messages > 0) std::printf("\ntargets (CPU time, paired medians)\n");
  const NodeCase &lo = nodes[0], &hi = nodes[1], &hc = nodes[2], &wlo = nodes[3], &whi = nodes[4];
  for (const NodeCase& c : nodes) {
    if (!c.ran || c.params.messages != large) continue;
    const double ratio = c.result.tally.cpu / std::max(c.result.floor.cpu, 1e-6);
    std::printf("  tally <= 1.10x floor, %-40s %.2fx cpu (%.2fx wall)   %s\n", c.label.c_str(), ratio,
                c.result.tally.wall / std::max(c.result.floor.wall, 1e-6), Verdict(ratio <= 1.10));
  }
  for (const auto& [a, b] : {std::pair{&lo, &hi}, std::pair{&wlo, &whi}}) {
    if (!a->ran || !b->ran) continue;
    const double growth = b->result.tally.cpu / std::max(a->result.tally.cpu, 1e-6);
    std::printf("  growth %d -> %d messages <= 11x, %-22s %.2fx cpu (%.2fx wall)   %s\n", small, large,
                b->name.substr(0, b->name.find('-')).c_str(), growth,
                b->result.tally.wall / std::max(a->result.tally.wall, 1e-6), Verdict(growth <= 11));
  }
  if (hi.ran) {
    std::printf("  peak RSS <= 12 MB, names differ in case:     %s   %s\n", Mb(hi.result.tally.rss_kb).c_str(),
                Verdict(hi.result.tally.rss_kb <= 12 * 1024));
  }
  if (hc.ran) {
    std::printf("  peak RSS <= 4 MB, names match case:          %s   %s\n", Mb(hc.result.tally.rss_kb).c_str(),
                Verdict(hc.result.tally.rss_kb <= 4 * 1024));
  }
  if (sq.big_messages > 0 && sq.big > 0) {
    // Within 10 % counts as no slower: single postings take well under a
    // millisecond, where the scheduler's noise is of that order.
    std::printf("  Squish posting, base of %d vs empty base: %.3f ms vs %.3f ms (new base %.3f ms)   %s\n",
                sq.big_messages, sq.big * 1e3, sq.empty * 1e3, sq.fresh * 1e3, Verdict(sq.big <= sq.empty * 1.1));
    if (!sq.ok) std::printf("    (a posting reported failure)\n");
    if (!sq.wrote) std::printf("    (the Squish writer left the bases unchanged: not implemented yet?)\n");
  }
  bench::PrintPostingShapes(postings);
  const std::string hub_name = "hub-" + std::to_string(bench::HubParams{}.links);
  if (o.only.empty() || std::any_of(o.only.begin(), o.only.end(),
                                    [&](const std::string& prefix) { return hub_name.rfind(prefix, 0) == 0; })) {
    RunHub(o);
  }
  return 0;
}
