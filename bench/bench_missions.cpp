// Mission list figures at full scale: the first list (with the per-catalog facts), a cold rebuild
// after a sync, the cached answer in-process, and /api/missions over HTTP through the real router:
// plain and compressed as a browser asks, under load (wrk), the first one after the launcher's
// warm-up, and the resident memory with all of it loaded.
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

#include "app/hooks.h"
#include "app/launcher.h"
#include "base/paths.h"
#include "lib/bench_folder.h"
#include "lib/bench_http.h"
#include "util/compress.h"
#include "lib/catalog_gen.h"
#include "model/catalog.h"
#include "platform/system.h"
#include "server/server.h"
#include "util/files.h"
#include "util/http_server.h"
#include "util/json.h"
#include "views/missions/missions.h"
#include "views/missions/whats_next.h"

namespace fs = std::filesystem;
using namespace quenlow;
using Clock = std::chrono::steady_clock;
using tools::median;
using tools::ms_since;

int main(int argc, char** argv) {
  auto bench = tools::full_scale_bench("missions", argc, argv);
  auto& folder = bench.folder;
  const fs::path tmp = folder.root;
  paths::Paths& paths = folder.paths;
  const tools::CatalogGenOptions& options = bench.options;
  const auto ids = tools::catalog_ids(options).missions;
  tools::write_mission_state(paths.STATE_FILE, ids, ids.size() * 2 / 5, 0);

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
    tools::write_mission_state(paths.STATE_FILE, ids, ids.size() * 2 / 5 + static_cast<size_t>(i), i);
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
    tools::write_mission_state(paths.STATE_FILE, ids, ids.size() * 2 / 5 + static_cast<size_t>(i), 40 + i);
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
        tools::write_mission_state(paths.STATE_FILE, ids, ids.size() / 3 + static_cast<size_t>(i), 20 + i);
        t = Clock::now();
        auto res = client.Get("/api/missions");
        http_cold.push_back(ms_since(t));
      }
      fmt::print("HTTP /api/missions after a sync: median {:.1f} ms\n", median(http_cold));

      // As a browser asks. The first after a sync compresses; the rest send the kept bytes.
      const httplib::Headers browser = {{"Accept-Encoding", "gzip, deflate, br"}};
      client.Get("/api/missions");  // the plain body is built: what is left is the compression
      httplib::Client raw("127.0.0.1", port);
      raw.set_decompress(false);  // the size as sent
      t = Clock::now();
      auto packed = raw.Get("/api/missions", browser);
      const double first_packed = ms_since(t);
      const auto packed_ms = tools::timed_gets(port, "/api/missions", 100, browser);
      // The floor of the first: compressing the body alone, as that reply does.
      t = Clock::now();
      const bool br = compress::brotli_available();
      const size_t packed_alone = br ? compress::brotli(first->body)->size() : compress::gzip(first->body).size();
      const double compress_ms = ms_since(t);
      fmt::print("HTTP /api/missions compressed ({}, {} KB): first {:.2f} ms, then median {:.2f} ms "
                 "(target <= 30 ms); floor, compressing the {} KB alone: {:.2f} ms to {} KB\n",
                 packed ? packed->get_header_value("Content-Encoding") : "?", packed ? packed->body.size() / 1024 : 0,
                 first_packed, tools::quantile(packed_ms, 0.5), first->body.size() / 1024, compress_ms,
                 packed_alone / 1024);

      // Under load, 32 kept-alive connections; each beside its floor, the same bytes from a bare server.
      const std::string detail = fmt::format("/api/mission/{}", ids[ids.size() / 2]);
      const auto detail_reply = client.Get(detail.c_str());
      const std::string detail_body = detail_reply ? detail_reply->body : std::string();
      const std::vector<std::string> asks = {"Accept-Encoding: gzip, deflate, br"};
      const auto load = [&](const std::string& what, const std::string& path, const std::string& body,
                            const std::vector<std::string>& headers, const char* target) {
        const auto ours = tools::wrk(port, path, 32, 5, tmp, headers);
        const auto floor = tools::wrk_floor(body, "application/json", 32, 5, tmp, headers);
        fmt::print("wrk {} (32 connections): {}{}\n  floor, the same bytes from a bare server: {}\n  {}\n", what,
                   tools::describe(ours), target, tools::describe(floor), tools::client_limit(floor, 32));
      };
      load(detail, detail, detail_body, {}, " (target >= 8,000 req/s, p99 < 10 ms)");
      load("/api/missions", "/api/missions", first->body, {}, " (target >= 1,500 req/s, p99 < 10 ms)");
      // The same as the pages ask for it: the kept compressed bytes instead of 1 MB of text each time.
      load("/api/missions as a browser asks (Accept-Encoding: gzip, deflate, br)", "/api/missions", first->body, asks,
           "");

      // Start-up: the first /api/missions once the page may ask (ready), with and without the warm-up.
      tools::write_mission_state(paths.STATE_FILE, ids, ids.size() / 4, 40);
      t = Clock::now();
      client.Get("/api/missions");
      const double unwarmed = ms_since(t);
      tools::write_mission_state(paths.STATE_FILE, ids, ids.size() / 4 + 1, 41);
      server::set_ready(false);
      launcher::warm_up(launcher::make_hooks());
      t = Clock::now();
      client.Get("/api/missions", browser);
      fmt::print("first /api/missions after ready: {:.1f} ms after the warm-up (compressed), {:.1f} ms without "
                 "(target <= 50 ms); floor, the reply kept from before: {:.2f} ms\n",
                 ms_since(t), unwarmed, tools::quantile(packed_ms, 0.5));
    }
  }
  fmt::print("resident memory with the full-scale sample loaded: {:.0f} MB (target <= 200 MB)\n",
             static_cast<double>(platform::resident_bytes()) / (1024.0 * 1024.0));
  server->stop();
  serving.join();

  std::error_code ec;
  fs::remove_all(tmp, ec);
  return 0;
}
