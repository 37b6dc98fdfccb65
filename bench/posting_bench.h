// The posting shapes of the benchmark, each a posting of a summary-sized
// report through a fresh Env (as in a run of tally) into a large base
// against the same posting into a small one, beside a floor that does the
// unavoidable extra work of the large base with plain POSIX calls:
//   - a "*.msg" base of 65,000 messages against an empty base; the floor
//     lists the names of the big base once (the highest number comes from
//     them) and adds the posting into the empty base;
//   - a Squish base of 100,000 messages whose free chain holds 100,000
//     frames too small for the report, against the same messages without
//     free frames; the floor walks the free chain with one positioned read
//     per frame and adds the posting into the base without them.
#ifndef TALLY_BENCH_POSTING_BENCH_H_
#define TALLY_BENCH_POSTING_BENCH_H_

#include <string>
#include <vector>

#include "msgbase/message_body.h"

namespace bench {

// The text that every benchmark posting posts: 40 lines of 79 columns, a
// report body of 37 lines and the three of its tail.
msgbase::MessageBody SummarySizedReport();

struct PostingShape {
  std::string label;
  std::string large, small;  // what the two bases hold
  double with = 0;           // median CPU seconds of a posting into the large base
  double without = 0;        // the same into the small base
  double floor = 0;          // the floor's median for the large base
  double target = 0;         // met when with <= target * without
  bool ok = true;            // every posting reported success
};

// Makes the bases under `scratch`/posting (kept and reused while their
// contents are as wanted) and times `reps` postings into each after one
// that warms up. `quick` makes the large bases a tenth of the size.
std::vector<PostingShape> RunPostingShapes(const std::string& scratch, int reps, bool quick);

// Prints one line per shape: the two postings, the floor, the ratio with
// its target and verdict, and the ratio to the floor.
void PrintPostingShapes(const std::vector<PostingShape>& shapes);

}  // namespace bench

#endif  // TALLY_BENCH_POSTING_BENCH_H_
