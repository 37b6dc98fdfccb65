// Generates the hub on which tally is timed beside the other programs that
// list a BinkleyTerm-style outbound: one zone directory (outb/, zone 2) of
// many links, each with packets of several flavours, one or two flow files
// and now and then a file request. The flow files use every line prefix
// (none, "^", "#", "-", "@", and the "~", "!" and ";" lines that name
// nothing) and name mail bundles in the outbound and other files in files/
// by their host paths; a share of the files they name is missing.
//
// Besides the outbound the hub holds tally.ctl (the outbound and nothing
// to write), tally-all.ctl (the same with every report and output that
// tally knows of), and ifmail.config, a configuration for ifcico's ifstat
// that points at the same outbound.
#ifndef TALLY_BENCH_HUB_GEN_H_
#define TALLY_BENCH_HUB_GEN_H_

#include <cstdint>
#include <string>

namespace bench {

struct HubParams {
  int links = 1098;          // 1 to 65535, each with at least one packet and one flow file
  int packets = 2497;        // packets in all, `links` to 5 * `links` (one of each flavour at most)
  int flow_lines = 50032;    // lines in all flow files together
  double sent_share = 0.03;     // "~" lines: sent already, their files gone
  double comment_share = 0.01;  // ";" and "!" lines
  double missing_share = 0.05;  // of the lines that name a file: the file is not there
  double request_share = 0.1;   // links with a file request
  unsigned seed = 1;

  // One line naming every parameter; equal lines make equal hubs.
  std::string Describe() const;
};

// What a generated hub holds, beside the bytes that a correct scan counts.
struct HubSummary {
  std::int64_t counted_bytes = 0;
  int packets = 0, flow_files = 0, requests = 0;
  int flow_lines = 0, named_lines = 0, missing_files = 0;
};

// Writes the hub into `dir`, which must not exist yet, and records the
// parameters and the counted bytes in `dir`/gen.info (ReadGenInfo reads
// them back). False with *error set when the parameters do not fit or a
// file cannot be written.
bool GenerateHubNode(const std::string& dir, const HubParams& params, HubSummary* summary, std::string* error);

}  // namespace bench

#endif  // TALLY_BENCH_HUB_GEN_H_
