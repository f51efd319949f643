// Dashboard server load: /api/version over 32 kept-alive connections and one kept-alive client's small
// requests; /api/ping over 200 keep-alive connections (requests/s, p99), and how fast a new connection
// is served while 500 idle keep-alive connections are open. Runs the real server in-process on a free
// loopback port; drives it with wrk when installed, else with its own client threads.
#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "base/paths.h"
#include "lib/bench_folder.h"
#include "lib/bench_http.h"
#include "server/server.h"
#include "util/http_server.h"

namespace fs = std::filesystem;
using namespace quenlow;
using Clock = std::chrono::steady_clock;
using tools::median;
using tools::ms_since;

namespace {

// Measures the dashboard server under load from inside its own process. After writing a tiny data
// and page folder, main binds the server, points the shared paths at that folder and serves from a
// second thread. The small-reply figures come first, then the ping load by wrk or by client
// threads, then new connections while idle ones stay open. The paths must be switched before the
// serving thread starts, and the server stopped before the folder goes.
constexpr int kConnections = 200;
constexpr int kSeconds = 5;
constexpr int kIdle = 500;
constexpr int kProbes = 20;

bool have_wrk() { return std::system("wrk --version >/dev/null 2>&1") != 127 && fs::exists("/usr/bin/wrk"); }

void load_with_wrk(int port, const fs::path& tmp) {
  const auto f = tools::wrk(port, "/api/ping", kConnections, kSeconds, tmp);
  fmt::print("ping load (wrk, {} keep-alive connections, {} s): {}\n", kConnections, kSeconds, tools::describe(f));
}

// The small-reply figures: many clients at once, and one client alone (where a stall would show).
void small_replies(int port, const fs::path& tmp) {
  const auto f = tools::wrk(port, "/api/version", 32, kSeconds, tmp);
  httplib::Client client("127.0.0.1", port);
  // Fetched once outside the timings, so that the bare servers below can send the same body. If
  // the request fails, they send an empty one instead.
  const auto version = client.Get("/api/version");
  fmt::print("/api/version (wrk, 32 kept-alive connections): {} (target >= 15,000 req/s, p99 < 10 ms)\n"
             "  floor, the same bytes from a bare server: {}\n",
             tools::describe(f),
             tools::describe(tools::wrk_floor(version ? version->body : "", "application/json", 32, kSeconds, tmp)));
  const auto one = tools::timed_gets(port, "/api/version", 2000);
  // This bare server gives the floor: the same client loop and the same bytes without the
  // dashboard's own work, so the gap between the two results is what the dashboard adds.
  tools::BareServer bare(version ? version->body : "", "application/json");
  const auto floor = tools::timed_gets(bare.port(), "/", 2000);
  fmt::print("/api/version, one kept-alive client: p50 {:.3f} ms, p99 {:.3f} ms (target p50 <= 0.3 ms); "
             "floor, a bare server: p50 {:.3f} ms, p99 {:.3f} ms\n",
             tools::quantile(one, 0.5), tools::quantile(one, 0.99), tools::quantile(floor, 0.5),
             tools::quantile(floor, 0.99));
}

void load_with_threads(int port) {
  std::atomic<bool> stop{false};
  // Sized up front with one vector per thread. Each thread appends only to its own, so no lock is
  // needed, and main reads them after the joins.
  std::vector<std::vector<double>> latencies(kConnections);
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  for (int i = 0; i < kConnections; ++i) {
    threads.emplace_back([&, i] {
      httplib::Client c("127.0.0.1", port);
      c.set_keep_alive(true);
      // The flag is checked between requests, so one already under way still finishes after stop
      // is set. The elapsed time is therefore taken after the joins, not assumed to be kSeconds.
      while (!stop) {
        const auto t = Clock::now();
        auto r = c.Get("/api/ping");
        if (r && r->status == 200) latencies[i].push_back(ms_since(t));
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
  stop = true;
  for (auto& t : threads) t.join();
  const double seconds = ms_since(start) / 1000.0;
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  // Integer index into the sorted times: 1,000 samples give 990, one sample gives 0. It stays
  // below the size for a list that isn't empty.
  const double p99 = all.empty() ? 0 : all[all.size() * 99 / 100];
  fmt::print("ping load (client threads, {} keep-alive connections, {:.1f} s): {:.0f} requests/s, p99 {:.2f} ms\n",
             kConnections, seconds, all.size() / seconds, p99);
}

void new_connection_under_idle(int port) {
  std::vector<std::unique_ptr<httplib::Client>> idle;
  const auto open_start = Clock::now();
  int opened = 0;
  for (int i = 0; i < kIdle; ++i) {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
    // Client and server share this process, so each open connection takes a socket at both ends:
    // 500 of them need about 1,000 descriptors.
    c->set_keep_alive(true);
    if (auto r = c->Get("/api/ping"); r && r->status == 200) ++opened;
    // The vector owns the clients until the function returns. Dropping one here would close its
    // connection, and the probes would then meet fewer idle ones.
    idle.push_back(std::move(c));
  }
  fmt::print("opened {} idle keep-alive connections in {:.0f} ms\n", opened, ms_since(open_start));
  std::vector<double> times;
  for (int i = 0; i < kProbes; ++i) {
    httplib::Client fresh("127.0.0.1", port);
    const auto t = Clock::now();
    auto r = fresh.Get("/api/ping");
    // A failed probe counts as 1e9 ms, so it sorts last and shows up as the worst time instead of
    // vanishing from the figures.
    times.push_back(r && r->status == 200 ? ms_since(t) : 1e9);
  }
  std::sort(times.begin(), times.end());
  fmt::print("new connection with {} idle open: median {:.2f} ms, worst {:.2f} ms (target < 100 ms)\n", kIdle,
             times[times.size() / 2], times.back());
}

}  // namespace

int main() {
  std::random_device rd;
  const fs::path tmp = fs::temp_directory_path() / fmt::format("quenlow-bench-dashboard-{}", rd());
  fs::create_directories(tmp / "data");
  fs::create_directories(tmp / "app" / "dashboard" / "static");
  std::ofstream(tmp / "data" / "state.json") << R"({"updated_at":"2026-01-01T00:00:00+00:00","records":{}})";
  std::ofstream(tmp / "app" / "dashboard" / "static" / "index.html") << "<script src=\"app.js\"></script>";
  std::ofstream(tmp / "app" / "dashboard" / "static" / "app.js") << "1";

  auto server = http::make_server();
  server::mount(*server);
  const int port = server->bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    fmt::print(stderr, "can't bind a loopback port\n");
    return 1;
  }
  paths::Paths paths = paths::get();
  paths.DATA = tmp / "data";
  paths.STATE_FILE = paths.DATA / "state.json";
  paths.SETTINGS_FILE = paths.DATA / "settings.json";
  paths.CATALOG = paths.DATA / "catalog";
  paths.APP_DIR = tmp / "app";
  paths.DASHBOARD_PORT = port;
  paths::use(paths);
  // Started after paths::use, so requests are answered with the temp folder's paths in place.
  std::thread serving([&] { server->listen_after_bind(); });

  small_replies(port, tmp);
  if (have_wrk()) load_with_wrk(port, tmp);
  else load_with_threads(port);
  new_connection_under_idle(port);

  server->stop();
  // stop() makes the listen call return, which lets the join finish; destroying a thread that is
  // still joinable would end the program.
  serving.join();
  std::error_code ec;
  fs::remove_all(tmp, ec);
  return 0;
}
