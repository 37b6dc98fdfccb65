// Generates a synthetic hub for the benchmark: a BinkleyTerm-style outbound
// (outb/ for zone 2) of many links, each with a NetMail packet and a flow
// file, the flow files naming mail bundles in the outbound and other files
// in files/ by their host paths, as binkd and the husky tools write them.
// tally.ctl says "Mailer BSO" and configures all six outputs.
#ifndef TALLY_BENCH_BSO_GEN_H_
#define TALLY_BENCH_BSO_GEN_H_

#include <cstdint>
#include <string>

namespace bench {

struct BsoParams {
  int flow_lines = 100000;  // lines in all flow files together
  int links = 1000;         // distinct links, 1 to 65535, each with a packet and a flow file
  double sent_share = 0.05;     // lines already sent ("~"): not counted, their files gone
  double missing_share = 0.05;  // lines naming a file that is not there
  unsigned seed = 1;

  // One line naming every parameter; equal lines make equal nodes.
  std::string Describe() const;
};

// Writes the hub into `dir`, which must not exist yet, and records the
// parameters and the bytes a correct scan counts in `dir`/gen.info (read
// back with ReadGenInfo). False with *error set when the parameters do
// not fit or a file cannot be written.
bool GenerateBsoNode(const std::string& dir, const BsoParams& params, std::int64_t* counted_bytes,
                     std::string* error);

}  // namespace bench

#endif  // TALLY_BENCH_BSO_GEN_H_
