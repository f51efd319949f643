// Facts about the running program and the user that only the OS knows.
#pragma once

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

}  // namespace quenlow::platform
