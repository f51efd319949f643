// Crash capture: errors escaping threads, fatal signals, and the stacks of all threads on request.
#pragma once

#include <string>

namespace quenlow::crash {

// For each thread of the process: "--- ", its name (its id when unnamed), a line break and the last
// `max_frames` frames of its current stack; blocks joined by a line break.
std::string thread_stacks(int max_frames = 12);

}  // namespace quenlow::crash
