// What the status page and the metrics cost: whole runs of tally on a
// BinkleyTerm-style hub of 1,000 links (one packet each, a flow file for a
// third), with the JSON report alone and with the page and the metrics
// besides, in-process and with the console held back. Prints the median
// time of each and the share of the run that the two outputs take, by the
// clock and by the processor time of the process (which other work on a
// busy machine disturbs less).
// Usage: status_bench [DIR] (default /tmp/tally-bench/status-hub).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/quiet_env.h"
#include "driver/run.h"
#include "platform/env.h"

namespace {

void MakeHub(const std::string& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/out");
  for (int i = 0; i < 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%04x%04x", 1 + i / 100, 1 + i % 100);
    std::ofstream(dir + "/out/" + name + ".out") << std::string(60 + (i * 7919) % 5000, '\0');
    if (i % 3 == 0) std::ofstream(dir + "/out/" + name + ".flo");
  }
  std::ofstream(dir + "/tally.ctl") << "Mailer BSO\nAddress 2:5020/1.0\nOrigin Hub\nOutbound out\n";
}

struct Medians {
  double wall = 0;
  double cpu = 0;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

Medians MedianSeconds(const std::string& dir, bool status_outputs) {
  std::vector<double> times;
  std::vector<double> cpu;
  for (int i = 0; i < 31; ++i) {
    driver::RunOptions options;
    options.json = "hub.json";
    if (status_outputs) {
      options.html = "hub.html";
      options.prometheus = "hub.prom";
    }
    const auto env = platform::NewHostEnv(dir);
    driver::QuietEnv quiet(*env);
    options.held = &quiet;
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpu_start = std::clock();
    if (driver::RunTally(quiet, options) != 0) std::fprintf(stderr, "status_bench: the run failed\n");
    cpu.push_back(static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC);
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return {Median(times), Median(cpu)};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/tmp/tally-bench/status-hub";
  MakeHub(dir);
  const Medians plain = MedianSeconds(dir, false);
  const Medians both = MedianSeconds(dir, true);
  std::printf("hub of 1,000 links, median of 31 runs\n");
  std::printf("  run with the JSON report:             %8.2f ms (processor %.2f ms)\n", plain.wall * 1000,
              plain.cpu * 1000);
  std::printf("  run with the JSON, page and metrics:  %8.2f ms (processor %.2f ms)\n", both.wall * 1000,
              both.cpu * 1000);
  std::printf("  page and metrics, share of the run:   %8.1f %% (processor %.1f %%)\n",
              100 * (both.wall - plain.wall) / both.wall, 100 * (both.cpu - plain.cpu) / both.cpu);
  return 0;
}
