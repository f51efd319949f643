// Mission list figures at full scale: the first list (with the per-catalog facts), a cold rebuild
// after a sync, the cached answer in-process, and /api/missions over HTTP through the real router.
//
//   bench_missions [catalog folder]   (without one, a full-scale sample catalog is generated in a temp folder)
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/paths.h"
#include "lib/bench_folder.h"
#include "lib/catalog_gen.h"
#include "model/catalog.h"
#include "server/server.h"
#include "util/files.h"
#include "util/http_server.h"
#include "util/json.h"
#include "views/missions.h"
#include "views/whats_next.h"

namespace fs = std::filesystem;
using namespace quenlow;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// An account that finished the first `done` missions, has a few in its log, and is at Ops 30.
void write_state(const fs::path& file, const std::vector<int64_t>& ids, size_t done, int salt) {
  Json state = {{"updated_at", fmt::format("2026-01-01T00:00:{:02}+00:00", salt % 60)},
                {"records", {{"mission", Json::object()}, {"active_mission", Json::object()}}},
                {"other", {{"profile", {{"level", 30}}}}}};
  for (size_t i = 0; i < done && i < ids.size(); ++i)
    state["records"]["mission"][std::to_string(ids[i])] = {{"mid", ids[i]}};
  for (size_t i = done; i < done + 5 && i < ids.size(); ++i)
    state["records"]["active_mission"][std::to_string(ids[i])] = {{"mid", ids[i]}};
  files::write_atomic(file, json::compact(state) + std::string(static_cast<size_t>(salt % 7), ' '));
}

}  // namespace

int main(int argc, char** argv) {
  auto folder = tools::use_bench_folder("missions", argc > 1 ? fs::path(argv[1]) : fs::path());
  const fs::path tmp = folder.root;
  paths::Paths& paths = folder.paths;

  const tools::CatalogGenOptions options{tools::CatalogScale::full, 1, "1"};
  if (argc <= 1) {
    const auto t = Clock::now();
    tools::generate_catalog_local(paths.CATALOG, options);
    fmt::print("generated full-scale catalog in {:.0f} ms\n", ms_since(t));
  }
  const auto ids = tools::catalog_ids(options).missions;
  write_state(paths.STATE_FILE, ids, ids.size() * 2 / 5, 0);

  auto t = Clock::now();
  const auto cat = data::catalog();
  fmt::print("catalog: {} missions, {} detail files, built in {:.0f} ms\n", cat->missions.size(), cat->mission_detail.size(),
             ms_since(t));

  t = Clock::now();
  auto list = data::mission_list(data::take_snapshot());
  fmt::print("first mission_list (with per-catalog facts): {:.1f} ms, {} rows, {} KB as JSON\n", ms_since(t),
             (*list)["missions"].size(), json::compact(*list).size() / 1024);

  // Cold: every sync changes state.json, so the next call rebuilds.
  std::vector<double> cold, uncached;
  for (int i = 1; i <= 15; ++i) {
    write_state(paths.STATE_FILE, ids, ids.size() * 2 / 5 + static_cast<size_t>(i), i);
    t = Clock::now();
    list = data::mission_list(data::take_snapshot());
    cold.push_back(ms_since(t));
  }
  const data::Snapshot snap = data::take_snapshot();
  for (int i = 0; i < 15; ++i) {
    t = Clock::now();
    const Json fresh = data::_mission_list(snap, data::progression(snap), 0, 3);
    uncached.push_back(ms_since(t));
  }
  fmt::print("cold mission_list after a sync: median {:.1f} ms (min {:.1f}, max {:.1f}; target <= 50 ms)\n",
             median(cold), *std::min_element(cold.begin(), cold.end()), *std::max_element(cold.begin(), cold.end()));
  fmt::print("_mission_list alone (state already read): median {:.1f} ms\n", median(uncached));

  constexpr int kCached = 5000;
  data::mission_list(data::take_snapshot());
  t = Clock::now();
  for (int i = 0; i < kCached; ++i) list = data::mission_list(data::take_snapshot());
  const double cached_us = ms_since(t) * 1000.0 / kCached;
  fmt::print("snapshot + cached mission_list: {:.1f} us per call (target <= 1 ms)\n", cached_us);

  t = Clock::now();
  for (int i = 0; i < 20; ++i) (void)data::mission_detail(snap, ids[static_cast<size_t>(i) * 7 % ids.size()]);
  fmt::print("mission_detail: {:.2f} ms per call\n", ms_since(t) / 20);

  // What's next: after a sync it is rebuilt on top of the (cold) mission list; a poll with an unchanged
  // snapshot is a cache hit. The planets of the system files were read by the first mission list.
  t = Clock::now();
  auto next = data::whats_next(data::take_snapshot());
  fmt::print("first whats_next: {:.1f} ms, {} to do now, {} upcoming\n", ms_since(t),
             (*next)["missed"].size(), (*next)["upcoming"].size());
  std::vector<double> next_cold;
  for (int i = 1; i <= 15; ++i) {
    write_state(paths.STATE_FILE, ids, ids.size() * 2 / 5 + static_cast<size_t>(i), 40 + i);
    t = Clock::now();
    next = data::whats_next(data::take_snapshot());
    next_cold.push_back(ms_since(t));
  }
  fmt::print("cold whats_next after a sync: median {:.1f} ms (min {:.1f}, max {:.1f}; target <= 100 ms)\n",
             median(next_cold), *std::min_element(next_cold.begin(), next_cold.end()),
             *std::max_element(next_cold.begin(), next_cold.end()));
  data::whats_next(data::take_snapshot());
  t = Clock::now();
  for (int i = 0; i < kCached; ++i) next = data::whats_next(data::take_snapshot());
  fmt::print("snapshot + cached whats_next: {:.1f} us per call (target <= 1 ms)\n", ms_since(t) * 1000.0 / kCached);

  // Over HTTP through the real router.
  auto server = http::make_server();
  server::mount(*server);
  const int port = server->bind_to_any_port("127.0.0.1");
  paths.DASHBOARD_PORT = port;  // the server only answers requests addressed to its own port
  paths::use(paths);
  std::thread serving([&] { server->listen_after_bind(); });
  while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_read_timeout(30, 0);
    auto first = client.Get("/api/missions");
    if (!first || first->status != 200) {
      fmt::print("HTTP: /api/missions failed ({})\n", first ? first->status : -1);
    } else {
      std::vector<double> http;
      for (int i = 0; i < 200; ++i) {
        t = Clock::now();
        auto res = client.Get("/api/missions");
        http.push_back(ms_since(t));
        if (!res || res->status != 200) break;
      }
      fmt::print("HTTP /api/missions cached (keep-alive, {} KB body): median {:.2f} ms\n", first->body.size() / 1024,
                 median(http));
      std::vector<double> http_cold;
      for (int i = 0; i < 5; ++i) {
        write_state(paths.STATE_FILE, ids, ids.size() / 3 + static_cast<size_t>(i), 20 + i);
        t = Clock::now();
        auto res = client.Get("/api/missions");
        http_cold.push_back(ms_since(t));
      }
      fmt::print("HTTP /api/missions after a sync: median {:.1f} ms\n", median(http_cold));
    }
  }
  server->stop();
  serving.join();

  std::error_code ec;
  fs::remove_all(tmp, ec);
  return 0;
}
