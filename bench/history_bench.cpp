// history_bench: the cost of recording one run with its trends into a
// history that holds a year of hourly runs of a 100-link node, and the
// size of that file.
//
// history_bench [--scratch DIR] [--days N] [--links N] [--regen]
// generates DIR/year.db (default /tmp/tally-history-bench) through the
// history module itself, one run an hour, reusing it when it is already
// there; then records 30 more runs, each on a fresh copy of that file, and
// prints the median and slowest step (target: 20 ms; wall time, which
// holds the syncs of the commit, and CPU time) and the file's size.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "history/history.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t kStart = 1767225600;  // 2026-01-01 00:00:00 UTC
constexpr std::int64_t kHour = 3600;

// Run `hour` of a node with `links` links whose queues rise and fall: a
// few always waiting, most emptied now and then, flavours and the oldest
// item's date for every other link.
history::RunRecord MakeRun(std::int64_t hour, int links) {
  history::RunRecord run;
  run.time = kStart + hour * kHour;
  run.local_time = "hour " + std::to_string(hour);
  run.node = "2:5020/999";
  for (int i = 0; i < links; ++i) {
    history::LinkRecord link;
    link.address = "2:50" + std::to_string(20 + i / 50) + "/" + std::to_string(1 + i % 50);
    const std::int64_t phase = (hour + i * 7) % (24 + i % 48);
    link.arcmail = i % 5 == 0 ? 0 : phase * 12345;
    link.netmail = (hour + i) % 3 * 999;
    link.files = i % 10 == 0 ? 1000000 + hour : 0;
    link.total = link.netmail + link.arcmail + link.files;
    if (i % 2 == 0) {
      link.flavours = history::FlavourBytes{link.files, link.arcmail, link.netmail, 0, 0};
      link.oldest = run.time - phase * kHour;
    }
    run.netmail += link.netmail;
    run.arcmail += link.arcmail;
    run.files += link.files;
    run.total += link.total;
    run.links.push_back(std::move(link));
  }
  return run;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  std::string scratch = "/tmp/tally-history-bench";
  int days = 365;
  int links = 100;
  bool regen = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--scratch" && i + 1 < argc) {
      scratch = argv[++i];
    } else if (arg == "--days" && i + 1 < argc) {
      days = std::atoi(argv[++i]);
    } else if (arg == "--links" && i + 1 < argc) {
      links = std::atoi(argv[++i]);
    } else if (arg == "--regen") {
      regen = true;
    } else {
      std::fprintf(stderr, "usage: history_bench [--scratch DIR] [--days N] [--links N] [--regen]\n");
      return 2;
    }
  }
  if (!history::Available()) {
    std::fprintf(stderr, "history_bench: this build has no SQLite\n");
    return 1;
  }
  fs::create_directories(scratch);
  const std::int64_t hours = std::int64_t{days} * 24;
  const std::string year = scratch + "/year-" + std::to_string(days) + "d-" + std::to_string(links) + "l.db";
  std::vector<history::LinkTrend> trends;
  if (regen || !fs::exists(year)) {
    fs::remove(year);
    std::printf("generating %lld hourly runs of %d links into %s ...\n", static_cast<long long>(hours), links,
                year.c_str());
    std::fflush(stdout);
    const Clock::time_point start = Clock::now();
    for (std::int64_t h = 0; h < hours; ++h) {
      const history::Status status = history::Record(history::Options{year}, MakeRun(h, links), &trends);
      if (!status.ok()) {
        std::fprintf(stderr, "%s\n", status.message.c_str());
        return 1;
      }
    }
    std::printf("generated in %.1f s\n", Ms(Clock::now() - start) / 1000);
  }
  const std::uintmax_t size = fs::file_size(year);

  std::vector<double> steps;
  std::vector<double> cpu;
  const std::string copy = scratch + "/step.db";
  for (int i = 0; i < 30; ++i) {
    fs::copy_file(year, copy, fs::copy_options::overwrite_existing);
    ::sync();  // the copy's own writes are not the step's
    const history::RunRecord run = MakeRun(hours + i, links);
    const Clock::time_point start = Clock::now();
    const std::clock_t cpu_start = std::clock();
    const history::Status status = history::Record(history::Options{copy}, run, &trends);
    cpu.push_back(1000.0 * static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC);
    steps.push_back(Ms(Clock::now() - start));
    if (!status.ok() || trends.size() != static_cast<std::size_t>(links)) {
      std::fprintf(stderr, "%s\n", status.message.c_str());
      return 1;
    }
  }
  fs::remove(copy);
  std::sort(steps.begin(), steps.end());
  std::sort(cpu.begin(), cpu.end());
  std::printf("history of %d days, hourly, %d links: file %.1f MB (%ju bytes), %.0f bytes a link a run\n", days,
              links, static_cast<double>(size) / 1e6, size, static_cast<double>(size) / static_cast<double>(hours * links));
  std::printf("record + trends, one run: wall median %.2f ms, slowest %.2f ms of 30 (target 20 ms); "
              "CPU median %.2f ms\n",
              steps[steps.size() / 2], steps.back(), cpu[cpu.size() / 2]);
  return 0;
}
