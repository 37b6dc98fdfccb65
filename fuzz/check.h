// The checks of the fuzz targets' properties: a broken one names its line
// in the target's source and traps, which libFuzzer reports as a crash.
#ifndef TALLY_FUZZ_CHECK_H_
#define TALLY_FUZZ_CHECK_H_

#include <cstdio>

namespace fuzz {

[[noreturn]] inline void Fail(int line = __builtin_LINE()) {
  std::fprintf(stderr, "property broken at line %d\n", line);
  __builtin_trap();
}

inline void Check(bool ok, int line = __builtin_LINE()) {
  if (!ok) Fail(line);
}

}  // namespace fuzz

#endif  // TALLY_FUZZ_CHECK_H_
