#include "lib/bench_folder.h"

#include <fmt/format.h>

#include <chrono>

namespace quenlow::tools {

namespace fs = std::filesystem;

BenchFolder use_bench_folder(const std::string& name, const fs::path& catalog) {
  BenchFolder f;
  f.root = fs::temp_directory_path() /
           fmt::format("quenlow-bench-{}-{}", name, std::chrono::steady_clock::now().time_since_epoch().count());
  const fs::path data = f.root / "data";
  fs::create_directories(data);
  f.paths = paths::compute(paths::process_inputs());
  f.paths.DATA = data;
  f.paths.CATALOG = catalog.empty() ? data / "catalog" : catalog;
  f.paths.STATE_FILE = data / "state.json";
  f.paths.SETTINGS_FILE = data / "settings.json";
  f.paths.APP_DIR = f.root / "app";
  fs::create_directories(f.paths.APP_DIR / "dashboard" / "static");
  paths::use(f.paths);
  return f;
}

}  // namespace quenlow::tools
