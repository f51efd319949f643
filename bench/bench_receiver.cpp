// Receiver ingestion over loopback with the mod simulator's batches, durable state write included:
//   (a) 20-record batches into a state of about 20,000 stored records, while 20 status pollers ask;
//   (b) 5,000-record login batches (a re-login of the same account).
// Beside each figure its floor, measured in the same run: writing and flushing a file of the state's size.
#include <httplib.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "base/paths.h"
#include "lib/modsim.h"
#include "receiver/receiver.h"
#include "util/files.h"
#include "util/http_server.h"

namespace {

namespace fs = std::filesystem;
using quenlow::Json;

struct Figures {
  double p50 = 0, p99 = 0, max = 0;
};

Figures figures(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * static_cast<double>(ms.size())))]; };
  return {at(0.50), at(0.99), ms.back()};
}

size_t stored_records(httplib::Client& c) {
  auto res = c.Get("/");
  size_t n = 0;
  if (!res) return 0;
  const Json status = quenlow::json::parse(res->body);
  for (const auto& [type, count] : status["counts"].items()) n += count.get<size_t>();
  return n;
}

// The floor under every batch: state.json written to a temporary file, flushed and renamed into place,
// as many times as there were batches (the disk's own tail shows in its p99).
Figures write_floor(const fs::path& data, size_t times) {
  const auto text = quenlow::files::read(data / "state.json").value_or(std::string());
  std::vector<double> ms;
  for (size_t i = 0; i < times; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    quenlow::files::write_atomic(data / "floor.json", text, data / "floor.tmp");
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  fs::remove(data / "floor.json");
  return figures(std::move(ms));
}

// Clients that read the status every 10 ms on their own kept-alive connections, as pages and tools do.
class Pollers {
 public:
  Pollers(int port, int count) {
    for (int i = 0; i < count; ++i)
      threads_.emplace_back([this, port] {
        httplib::Client c("127.0.0.1", port);
        c.set_keep_alive(true);
        while (!stop_) {
          c.Get("/");
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      });
  }
  ~Pollers() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace

int main() {
  const fs::path data = fs::temp_directory_path() / fmt::format("quenlow-bench-receiver-{}", std::random_device{}());
  fs::create_directories(data);
  quenlow::paths::Inputs in = quenlow::paths::process_inputs();
  in.env = [&](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "HOLLIN_DATA") return data.string();
    return std::nullopt;
  };
  quenlow::paths::use(quenlow::paths::compute(in));

  const std::string token = "bench-token";
  quenlow::receiver::set_token(token);
  auto server = quenlow::http::make_server();
  quenlow::receiver::mount(*server);
  const int port = server->bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server->listen_after_bind(); });
  while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  // The request's head and body go out as two writes; with Nagle's algorithm on this side the body
  // waits for the server's delayed ACK (40 ms), which would measure the client, not the receiver.
  client.set_tcp_nodelay(true);
  client.set_read_timeout(120, 0);
  auto post = [&](const Json& batch) {
    const std::string body = batch.dump();
    const auto t0 = std::chrono::steady_clock::now();
    auto res = client.Post("/", {{"vrk-sync-token", token}}, body, "application/json");
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!res || res->status != 200) {
      fmt::print(stderr, "post failed: {}\n", res ? res->body : httplib::to_string(res.error()));
      std::exit(1);
    }
    return ms;
  };

  // (a) Fill the state to about 20,000 records, then time small batches into it.
  quenlow::tools::ModSim sim({.seed = 2026});
  const double fill_ms = post(sim.login_dump(20000));
  const size_t stored = stored_records(client);
  std::vector<double> small;
  {
    Pollers pollers(port, 20);
    for (int i = 0; i < 400; ++i) small.push_back(post(sim.incremental(20)));
  }
  const auto a = figures(small);
  const auto a_floor = write_floor(data, small.size());
  fmt::print("(a) 20-record batches into {} stored records, 20 status pollers: p50 {:.2f} ms, p99 {:.2f} ms, max "
             "{:.2f} ms (n={}; target p50 <= 4 ms, p99 <= 10 ms); floor (write + flush of state.json, {} KB): p50 "
             "{:.2f} ms, p99 {:.2f} ms\n",
             stored, a.p50, a.p99, a.max, small.size(), fs::file_size(data / "state.json") / 1024, a_floor.p50,
             a_floor.p99);

  // (b) Login batches of 5,000 records into their own data folder (a re-login of the same account).
  for (const char* name : {"state.json", "sync_log.jsonl"}) fs::remove(data / name);
  quenlow::tools::ModSim account({.seed = 7});
  const double first_ms = post(account.login_dump(5000));
  std::vector<double> login;
  for (int i = 0; i < 40; ++i) login.push_back(post(account.login_dump(5000)));
  const auto b = figures(login);
  fmt::print("(b) 5,000-record login batch: median {:.2f} ms, p99 {:.2f} ms, max {:.2f} ms (n={}; first into an "
             "empty state {:.2f} ms; target median <= 15 ms); floor (write + flush of state.json, {} KB) {:.2f} ms\n",
             b.p50, b.p99, b.max, login.size(), first_ms, fs::file_size(data / "state.json") / 1024,
             write_floor(data, 15).p50);
  fmt::print("    (the 20,000-record login dump that filled (a) took {:.2f} ms)\n", fill_ms);

  server->stop();
  serving.join();
  std::error_code ec;
  fs::remove_all(data, ec);
  return 0;
}
