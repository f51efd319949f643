// The temporary folders a benchmark runs in: its own data folder (state, settings, and the catalog
// unless one is given) and an empty app folder, made the process's paths.
#pragma once

#include <filesystem>
#include <string>

#include "base/paths.h"

namespace quenlow::tools {

struct BenchFolder {
  std::filesystem::path root;  // remove it at the end
  paths::Paths paths;       // already in use
};

// `catalog`: an existing catalog folder to read, or empty for root/data/catalog.
BenchFolder use_bench_folder(const std::string& name, const std::filesystem::path& catalog = {});

}  // namespace quenlow::tools
