#include "common/fatal_error.h"

namespace common {

void FatalError(std::string_view message) { throw Fatal{std::string(message)}; }

}  // namespace common
