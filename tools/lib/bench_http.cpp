/*
 * Measures a local HTTP server in two ways: by running wrk as a child process and parsing its text
 * report, or by timing single requests from this process. The server under test must run in this
 * process, because its share of the processor time is taken from the process's own counters and
 * wrk's from those of its children. The same wrk run against a minimal server gives a floor to
 * compare with. Figures whose run flag is unset come from a run that didn't complete, and the
 * formatters turn them into a plain notice.
 */
#include "lib/bench_http.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/system.h"

namespace quenlow::tools {

namespace {

// wrk prints latencies as "1.23ms", "456.00us" or "1.02s".
double to_ms(const std::string& text) {
  const double value = std::atof(text.c_str());
  // The longer suffixes must be tested first, since "us" and "ms" also end in "s": "456.00us"
  // gives 0.456 and "1.02s" gives 1020.
  if (text.ends_with("us")) return value / 1000.0;
  if (text.ends_with("ms")) return value;
  if (text.ends_with("s")) return value * 1000.0;
  return value;
}

}  // namespace

LoadFigures wrk(int port, const std::string& path, int connections, int seconds, const std::filesystem::path& scratch,
                const std::vector<std::string>& headers) {
  LoadFigures f;
  // 127 * 256 is the wait status of a shell that exited with 127, its code for a command not
  // found.
  if (std::system("wrk --version >/dev/null 2>&1") == 127 * 256 || !std::filesystem::exists("/usr/bin/wrk")) return f;
  const auto out = scratch / "wrk.txt";
  std::string extra;
  for (const auto& h : headers) extra += fmt::format(" -H '{}'", h);
  // A one-second run first: the figures are for a server in its steady state, with its connection
  // threads started and its caches and pages warm, not for the first moments of a new load.
  const std::string warm = fmt::format("wrk -t2 -c{} -d1s{} 'http://127.0.0.1:{}{}' > /dev/null 2>&1", connections,
                                       extra, port, path);
  if (std::system(warm.c_str()) != 0) return f;
  const std::string cmd = fmt::format("wrk -t2 -c{} -d{}s --latency{} 'http://127.0.0.1:{}{}' > '{}' 2>&1", connections,
                                      seconds, extra, port, path, out.string());
  // Read after the warm-up so that its processor time stays out of both differences. Child time is
  // counted once a child has been waited for, which std::system has done by the second reading.
  const auto before = platform::cpu_times();
  if (std::system(cmd.c_str()) != 0) return f;
  const auto after = platform::cpu_times();
  const double client = after.children - before.children, server = after.self - before.self;
  if (client + server > 0) f.client_cpu_share = client / (client + server);
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first, second, third;
    words >> first >> second >> third;
    // The run counts as done once this line is found. With 2 s of wrk's processor time in a 10 s
    // run at 4000 requests per second, the cost is 1000 * 2 / 40000 = 0.05 ms per request.
    if (first == "Requests/sec:") {
      f.requests_per_second = std::atof(second.c_str());
      f.ran = true;
      if (f.requests_per_second > 0)
        f.client_cpu_ms_per_request = 1000.0 * client / (f.requests_per_second * seconds);
    }
    if (first == "50%") f.p50_ms = to_ms(second);
    if (first == "99%") f.p99_ms = to_ms(second);
    if (first == "Non-2xx") f.errors += std::atoll(line.substr(line.rfind(' ') + 1).c_str());  // "...: N"
    if (first == "Socket" && second == "errors:") {
      // "Socket errors: connect 0, read 0, write 0, timeout 0"
      std::string rest;
      std::getline(words, rest);
      for (char& c : rest)
        if (c == ',') c = ' ';
      // The third word, "connect", was already taken from the line, so it is put back to make name
      // and number pairs: "connect 0 read 3 write 0 timeout 2" adds 5.
      std::istringstream parts(third + " " + rest);
      for (std::string name, n; parts >> name >> n;) f.errors += std::atoll(n.c_str());
    }
  }
  return f;
}

BareServer::BareServer(std::string body, std::string content_type) : server_(http::make_server()) {
  server_->Get(".*", [bytes = std::make_shared<const http::Body>(std::move(body)),
                      type = std::move(content_type)](const httplib::Request& req, httplib::Response& res) {
    http::send(req, res, bytes, type);
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return;
  // The port is bound before the thread starts, so it is known to the caller at once; the wait
  // below keeps the constructor from returning before the server accepts requests.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

BareServer::~BareServer() {
  server_->stop();
  // The thread uses server_ through this, so it has to end before the members are destroyed. It
  // was never started if binding failed.
  if (thread_.joinable()) thread_.join();
}

LoadFigures wrk_floor(const std::string& body, const std::string& content_type, int connections, int seconds,
                      const std::filesystem::path& scratch, const std::vector<std::string>& headers) {
  BareServer bare(body, content_type);
  if (bare.port() <= 0) return {};
  return wrk(bare.port(), "/", connections, seconds, scratch, headers);
}

std::string describe(const LoadFigures& f) {
  if (!f.ran) return "wrk not run";
  return fmt::format("{:.0f} req/s, p50 {:.2f} ms, p99 {:.2f} ms, wrk {:.0f}% of the CPU{}", f.requests_per_second,
                     f.p50_ms, f.p99_ms, 100.0 * f.client_cpu_share,
                     f.errors ? fmt::format(", {} errors", f.errors) : "");
}

std::string client_limit(const LoadFigures& f, int connections) {
  if (!f.ran || f.client_cpu_ms_per_request <= 0) return "wrk not run";
  // hardware_concurrency may return 0 when the count is unknown.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // At 0.05 ms per reply, two cores allow 2 * 1000 / 0.05 = 40000 replies per second; 100
  // connections that always wait for one then see a mean of 1000 * 100 / 40000 = 2.5 ms.
  const double most = cores * 1000.0 / f.client_cpu_ms_per_request;
  return fmt::format("wrk alone, given all {} cores: at most {:.0f} req/s ({:.3f} ms of its CPU per reply), a mean "
                     "latency of at least {:.2f} ms on {} connections",
                     cores, most, f.client_cpu_ms_per_request, 1000.0 * connections / most, connections);
}

std::vector<double> timed_gets(int port, const std::string& path, int count, const httplib::Headers& headers) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_read_timeout(60, 0);
  client.Get(path, headers);
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    const auto t = std::chrono::steady_clock::now();
    auto res = client.Get(path, headers);
    // A failed request or a status other than 200 ends the series, so the result can be shorter
    // than count, or empty.
    if (!res || res->status != 200) break;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
  }
  return ms;
}

double quantile(std::vector<double> samples, double q) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  // Five samples and q = 0.5 give index 2; q = 1 would give 5, which the minimum holds at the last
  // index, 4.
  return samples[std::min(samples.size() - 1, static_cast<size_t>(q * static_cast<double>(samples.size())))];
}

}  // namespace quenlow::tools
