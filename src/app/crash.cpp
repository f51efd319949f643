// Placeholder until crash capture lands.
#include "app/crash.h"

namespace quenlow::crash {

std::string thread_stacks(int) { return {}; }

}  // namespace quenlow::crash
