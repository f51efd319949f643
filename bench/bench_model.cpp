// Catalog model figures at full scale: build time (twice), resident memory after the build, and
// the per-request cost of a snapshot plus a cached view lookup.
//
//   bench_model [--no-pad | catalog folder]
//
// Without a folder, a full-scale sample catalog is generated in a temp folder and measured twice:
// as generated (its mission files are small), then with every mission file padded by members
// no view reads (dialogue and lore) to the size of the real catalog's files (~35 KB each).
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/paths.h"
#include "lib/bench_folder.h"
#include "lib/catalog_gen.h"
#include "model/account.h"
#include "model/catalog.h"
#include "views/view_cache.h"
#include "util/files.h"

namespace fs = std::filesystem;
using namespace quenlow;
using Clock = std::chrono::steady_clock;
using tools::median;
using tools::ms_since;

namespace {

// Resident memory in MiB, from /proc (Linux only; 0 elsewhere).
double rss_mib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// Process CPU time in ms (all threads): unlike wall time, not inflated by other load on the machine.
double cpu_ms() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Pads every mission file with members that no view reads, to about `target` bytes each.
void inflate_missions(const fs::path& folder, size_t target) {
  for (const auto& e : fs::directory_iterator(folder)) {
    Json detail = json::parse(*files::read(e.path()));
    Json lore = Json::array();
    size_t line = 0;
    while (json::compact(detail).size() + lore.size() * 90 < target) {
      lore.push_back({{"speaker", "Commander " + std::to_string(line % 17)},
                      {"line", "The relay at sector " + std::to_string(line) + " has gone quiet; send a ship."},
                      {"mood", line % 3}});
      if (detail.contains("tasks") && detail["tasks"].is_object() && line % 4 == 0)
        for (auto& [id, task] : detail["tasks"].items())
          task["dialogue"].push_back({{"text", "Acknowledged, on our way."}, {"voice", line}});
      ++line;
    }
    detail["lore"] = std::move(lore);
    files::write_atomic(e.path(), json::compact(detail));
  }
}

uint64_t folder_bytes(const fs::path& dir, size_t& files) {
  uint64_t bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) {
      bytes += e.file_size();
      ++files;
    }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const bool pad = !(argc > 1 && std::string(argv[1]) == "--no-pad");
  if (!pad) --argc;
  auto folder = tools::use_bench_folder("model", argc > 1 ? fs::path(argv[1]) : fs::path());
  const fs::path tmp = folder.root;
  paths::Paths& paths = folder.paths;

  if (argc <= 1) {
    const auto t = Clock::now();
    tools::generate_catalog_local(paths.CATALOG, {tools::CatalogScale::full, 1, "1"});
    fmt::print("generated full-scale catalog in {:.0f} ms\n", ms_since(t));
  }
  auto measure = [&](const char* label) {
    size_t files = 0, mission_files = 0;
    const uint64_t bytes = folder_bytes(paths.CATALOG, files);
    const uint64_t mission_bytes = folder_bytes(paths.CATALOG / "mission", mission_files);
    fmt::print("{}: {} files, {:.1f} MB; mission details: {} files, {:.1f} MB\n", label, files, bytes / 1e6,
               mission_files, mission_bytes / 1e6);
    data::forget_catalog();
    const double rss_before = rss_mib();
    data::CatalogPtr cat;
    for (int run = 1; run <= 2; ++run) {
      cat.reset();  // time the build alone, not the release of the previous catalog
      const auto t = Clock::now();
      const double cpu = cpu_ms();
      cat = run == 1 ? data::catalog() : data::reload_catalog();
      fmt::print("  catalog build {}: {:.0f} ms wall, {:.0f} ms CPU ({} missions, {} details)\n", run, ms_since(t),
                 cpu_ms() - cpu, cat->missions.size(), cat->mission_detail.size());
    }
    fmt::print("  resident memory: {:.0f} MiB before, {:.0f} MiB after the builds\n", rss_before, rss_mib());
    return cat;
  };
  data::CatalogPtr cat = measure(argc > 1 ? "catalog" : "generated catalog");
  if (argc <= 1 && pad) {
    cat.reset();
    data::forget_catalog();
    const auto t = Clock::now();
    inflate_missions(paths.CATALOG / "mission", 35000);
    fmt::print("padded mission files in {:.0f} ms\n", ms_since(t));
    cat = measure("padded catalog");
  }

  // A small account state, then the per-request path every cached view takes.
  Json state = {{"updated_at", "2026-01-01T00:00:00+00:00"}, {"records", {{"mission", Json::object()}}}, {"other", Json::object()}};
  for (size_t i = 0; i < cat->missions.size() && i < 500; ++i)
    state["records"]["mission"][std::to_string(i)] = {{"mid", cat->missions.items()[i]["id"]}};
  files::write_atomic(paths.STATE_FILE, json::compact(state));

  data::ViewCache<Json> view;
  auto request = [&] { return view.get(data::memo_key(data::take_snapshot(), "bench"), [] { return Json("computed"); }); };
  request();
  constexpr int kRequests = 200000;
  auto t = Clock::now();
  double cpu = cpu_ms();
  for (int i = 0; i < kRequests; ++i) request();
  fmt::print("snapshot + cached lookup: {:.2f} us wall, {:.2f} us CPU per request (1 thread)\n",
             ms_since(t) * 1000.0 / kRequests, (cpu_ms() - cpu) * 1000.0 / kRequests);

  t = Clock::now();
  cpu = cpu_ms();
  std::vector<std::thread> threads;
  for (int th = 0; th < 4; ++th)
    threads.emplace_back([&] {
      for (int i = 0; i < kRequests / 4; ++i) request();
    });
  for (auto& th : threads) th.join();
  fmt::print("snapshot + cached lookup: {:.2f} us wall, {:.2f} us CPU per request (4 threads)\n",
             ms_since(t) * 1000.0 / kRequests, (cpu_ms() - cpu) * 1000.0 / kRequests);

  std::error_code ec;
  fs::remove_all(tmp, ec);
  return 0;
}
