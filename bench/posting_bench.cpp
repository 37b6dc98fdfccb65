#include "bench/posting_bench.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "bench/squish_gen.h"
#include "common/endian.h"
#include "fido/address.h"
#include "fido/stored_msg.h"
#include "msgbase/msg_writer.h"
#include "msgbase/posting_header.h"
#include "msgbase/squish_writer.h"
#include "platform/env.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The CPU time (user and system) of this process so far, in seconds: the
// postings are timed by it, since other work on the machine stretches
// their wall time.
double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The median of `reps` runs of `run` (seconds) after one that warms up;
// `setup` goes before each run, untimed.
double MedianOf(int reps, const std::function<void()>& setup, const std::function<double()>& run) {
  std::vector<double> times;
  for (int rep = 0; rep <= reps; ++rep) {
    setup();
    const double t = run();
    if (rep > 0) times.push_back(t);
  }
  return Median(times);
}

// One posting into the base `base` (a directory for *.msg, a base path for
// Squish) under host directory `dir`, as tally posts: a fresh Env.
double PostOnce(const std::string& dir, const std::string& base, msgbase::BaseKind kind, bool* ok) {
  const msgbase::MessageBody lines = SummarySizedReport();
  const double start = CpuSeconds();
  const auto host = platform::NewHostEnv(dir);
  platform::Env& env = *host;
  const fido::FidoAddress own{2, 5020, 1, 0};
  fido::MsgHeader header;
  msgbase::PreparePostingHeader(1, kind, own, &header);
  msgbase::MsgId msg_id;
  msg_id.InitMsgId("2:5020/1.0", env.Now());
  const platform::Status s = kind == msgbase::BaseKind::kMsg
                                 ? msgbase::PostToMsgBase(env, base, header, lines, msg_id)
                                 : msgbase::PostToSquishBase(env, base, header, lines, msg_id);
  const double t = CpuSeconds() - start;
  if (!s.ok()) *ok = false;
  return t;
}

// Fills host directory `dir` with "1.msg" to "`count`.msg" unless it holds
// them already (and nothing else).
bool MakeMsgBase(const std::string& dir, int count) {
  std::error_code ec;
  std::size_t have = 0;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    (void)e;
    ++have;
  }
  if (!ec && have == static_cast<std::size_t>(count) && (count == 0 || fs::exists(dir + "/" + std::to_string(count) + ".msg"))) {
    return true;
  }
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  fido::StoredMsgHeader h;
  h.FromUserName = "Bench Author";
  h.ToUserName = "All";
  h.DateTime = "01 Jan 24  12:00:00";
  const auto header = fido::EncodeStoredHeader(h);
  for (int n = 1; n <= count; ++n) {
    h.Subject = "Benchmark message " + std::to_string(n);
    std::ofstream out(dir + "/" + std::to_string(n) + ".msg", std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    out << "A message of the benchmark.\r" << '\0';
    if (!out) return false;
  }
  return true;
}

// The floor's extra work for a *.msg base: every name of the directory,
// read once, and the highest number among them.
double ListNames(const std::string& dir) {
  const double start = CpuSeconds();
  DIR* d = ::opendir(dir.c_str());
  unsigned long highest = 0;
  if (d != nullptr) {
    while (const dirent* e = ::readdir(d)) highest = std::max(highest, std::strtoul(e->d_name, nullptr, 10));
    ::closedir(d);
  }
  const double t = CpuSeconds() - start;
  if (highest == 0) std::printf("    (the floor found no numbered message in %s)\n", dir.c_str());
  return t;
}

// The floor's extra work for a Squish base: the free chain walked from the
// base header, one positioned read of each frame header.
double WalkFreeChain(const std::string& data_path) {
  const double start = CpuSeconds();
  const int fd = ::open(data_path.c_str(), O_RDONLY | O_CLOEXEC);
  long frames = 0;
  std::uint8_t header[256];
  if (fd >= 0 && ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header)) {
    std::uint32_t at = common::DecodeFixed32(header + 112);  // FirstFreeFrame
    std::uint8_t frame[28];
    while (at != 0 && ::pread(fd, frame, sizeof frame, at) == static_cast<ssize_t>(sizeof frame)) {
      ++frames;
      at = common::DecodeFixed32(frame + 4);  // NextFrame
    }
  }
  if (fd >= 0) ::close(fd);
  const double t = CpuSeconds() - start;
  if (frames == 0) std::printf("    (the floor found no free frame in %s)\n", data_path.c_str());
  return t;
}

// `n` with its thousands set apart: "65,000".
std::string Count(int n) {
  const std::string digits = std::to_string(n);
  std::string s;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) s.push_back(',');
    s.push_back(digits[i]);
  }
  return s;
}

PostingShape MsgShape(const std::string& root, int reps, int messages) {
  PostingShape r;
  r.label = "*.msg posting";
  r.large = Count(messages) + " msgs";
  r.small = "empty base";
  r.target = 2.0;
  const std::string dir = root + "/msg";
  const std::string big = dir + "/big", empty = dir + "/empty";
  std::printf("  making a *.msg base of %s ... ", r.large.c_str());
  std::fflush(stdout);
  const Clock::time_point start = Clock::now();
  if (!MakeMsgBase(big, messages) || !MakeMsgBase(empty, 0)) {
    std::printf("failed\n");
    r.ok = false;
    return r;
  }
  std::printf("%.1f s\n", SecondsSince(start));
  // Each posting's message goes again, so that every one meets the same base.
  const std::string big_next = big + "/" + std::to_string(messages + 1) + ".msg";
  std::error_code ec;
  r.with = MedianOf(reps, [&] { fs::remove(big_next, ec); }, [&] {
    return PostOnce(dir, "big", msgbase::BaseKind::kMsg, &r.ok);
  });
  fs::remove(big_next, ec);
  r.without = MedianOf(reps, [&] { fs::remove(empty + "/1.msg", ec); }, [&] {
    return PostOnce(dir, "empty", msgbase::BaseKind::kMsg, &r.ok);
  });
  fs::remove(empty + "/1.msg", ec);
  r.floor = MedianOf(reps, [] {}, [&] { return ListNames(big); }) + r.without;
  return r;
}

PostingShape SquishShape(const std::string& root, int reps, int messages, int free_frames) {
  PostingShape r;
  r.label = "Squish posting";
  r.large = Count(messages) + " msgs, " + Count(free_frames) + " free frames";
  r.small = "no free frames";
  r.target = 4.0;
  const std::string dir = root + "/squish";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  std::printf("  making Squish bases of %s ... ", r.large.c_str());
  std::fflush(stdout);
  const Clock::time_point start = Clock::now();
  std::string error;
  if (!WriteSquishBase(dir + "/free", messages, 7, &error, free_frames) ||
      !WriteSquishBase(dir + "/plain", messages, 7, &error)) {
    std::printf("failed: %s\n", error.c_str());
    r.ok = false;
    return r;
  }
  std::printf("%.1f s\n", SecondsSince(start));
  // No free frame has room, so each posting appends; the bases grow by a
  // report each time, which costs nothing that depends on their size.
  r.with = MedianOf(reps, [] {}, [&] { return PostOnce(dir, "free", msgbase::BaseKind::kSquish, &r.ok); });
  r.without = MedianOf(reps, [] {}, [&] { return PostOnce(dir, "plain", msgbase::BaseKind::kSquish, &r.ok); });
  r.floor = MedianOf(reps, [] {}, [&] { return WalkFreeChain(dir + "/free.sqd"); }) + r.without;
  return r;
}

}  // namespace

msgbase::MessageBody SummarySizedReport() {
  msgbase::MessageBody body;
  for (int k = 1; k <= 40; ++k) {
    std::string line = "| 2:5020/" + std::to_string(100 + k);
    line.resize(79, k % 2 == 0 ? ' ' : '.');
    body.lines.push_back(line);
  }
  return body;
}

std::vector<PostingShape> RunPostingShapes(const std::string& scratch, int reps, bool quick) {
  const std::string root = scratch + "/posting";
  std::error_code ec;
  fs::create_directories(root, ec);
  const int scale = quick ? 10 : 1;
  return {MsgShape(root, reps, 65000 / scale), SquishShape(root, reps, 100000 / scale, 100000 / scale)};
}

void PrintPostingShapes(const std::vector<PostingShape>& shapes) {
  for (const PostingShape& s : shapes) {
    if (s.without <= 0) continue;
    const double ratio = s.with / s.without;
    std::printf("  %s <= %.0fx, %s vs %s: %.3f ms vs %.3f ms = %.2fx   %s\n", s.label.c_str(), s.target,
                s.large.c_str(), s.small.c_str(), s.with * 1e3, s.without * 1e3, ratio,
                ratio <= s.target ? "met" : "MISSED");
    std::printf("    floor (the large base's unavoidable work plus the small posting) %.3f ms: tally %.2fx the floor\n",
                s.floor * 1e3, s.with / std::max(s.floor, 1e-9));
    if (!s.ok) std::printf("    (a posting reported failure)\n");
  }
}

}  // namespace bench
