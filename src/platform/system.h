// Facts about the running program and the user that only the OS knows.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace quenlow::platform {

// Full path of the running executable.
std::filesystem::path executable_path();

// The user's home folder (USERPROFILE on Windows, HOME elsewhere); empty when unknown.
std::filesystem::path home_dir();

// An environment variable as UTF-8, or nothing when it is not set.
std::optional<std::string> env(const char* name);

// The system's name and version for bug reports ("Windows 10.0.19045", "Linux 6.1.0-18-amd64"); only
// the kind of system and its release, nothing that names the machine or the user.
std::string os_version();

// The running program's resident memory (working set) in bytes; 0 when the system won't say.
size_t resident_bytes();

// Processor time used so far, user and system together, in seconds: by this process, and by its
// children that have ended and been waited for (always 0 on Windows).
struct CpuTimes {
  double self = 0;
  double children = 0;
};
CpuTimes cpu_times();

}  // namespace quenlow::platform
