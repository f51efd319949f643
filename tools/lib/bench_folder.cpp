/*
 * Prepares the surroundings a benchmark needs before it measures anything. A call first creates a
 * fresh folder tree under the system's temporary directory and points the process-wide paths at
 * it; a full-scale catalog is then generated there unless the command line names an existing one.
 * Mission state files are written separately, once the caller has mission ids.
 */
#include "lib/bench_folder.h"

#include <fmt/format.h>

#include <chrono>

#include "util/files.h"
#include "util/json.h"

namespace quenlow::tools {

namespace fs = std::filesystem;

BenchFolder use_bench_folder(const std::string& name, const fs::path& catalog) {
  BenchFolder f;
  // The clock's tick count in the name keeps repeated runs with the same name apart.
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

void write_mission_state(const std::filesystem::path& file, const std::vector<int64_t>& ids, size_t done, int salt) {
  Json state = {{"updated_at", fmt::format("2026-01-01T00:00:{:02}+00:00", salt % 60)},
                {"records", {{"mission", Json::object()}, {"active_mission", Json::object()}}},
                {"other", {{"profile", {{"level", 30}}}}}};
  // With ten ids and done = 3, ids 0 to 2 become finished missions and 3 to 7 active ones; a short
  // list ends either loop early.
  for (size_t i = 0; i < done && i < ids.size(); ++i)
    state["records"]["mission"][std::to_string(ids[i])] = {{"mid", ids[i]}};
  for (size_t i = done; i < done + 5 && i < ids.size(); ++i)
    state["records"]["active_mission"][std::to_string(ids[i])] = {{"mid", ids[i]}};
  files::write_atomic(file, json::compact(state) + std::string(static_cast<size_t>(salt % 7), ' '));
}

FullScaleBench full_scale_bench(const std::string& name, int argc, char** argv) {
  FullScaleBench b{use_bench_folder(name, argc > 1 ? fs::path(argv[1]) : fs::path())};
  if (argc <= 1) {
    const auto t = BenchClock::now();
    generate_catalog_local(b.folder.paths.CATALOG, b.options);
    fmt::print("generated full-scale catalog in {:.0f} ms\n", ms_since(t));
  }
  return b;
}

}  // namespace quenlow::tools
