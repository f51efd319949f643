// HTTP load figures for the benchmarks: wrk runs and one-client latencies against a local server.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "util/http_server.h"

namespace quenlow::tools {

struct LoadFigures {
  double requests_per_second = 0;
  double p50_ms = 0;
  double p99_ms = 0;
  long long errors = 0;  // non-2xx replies and socket errors
  bool ran = false;      // false when wrk is missing or its output could not be read
  // wrk's part of the processor time used by wrk and this process (the server) in the run. On two
  // cores shared with the server, a large part means the figure is the load generator's limit.
  double client_cpu_share = 0;
  double client_cpu_ms_per_request = 0;  // wrk's processor time per reply
};

// `wrk` with two threads and `connections` kept-alive connections for `seconds` against
// http://127.0.0.1:port<path>, after a one-second warm-up run; `scratch` holds its output file.
LoadFigures wrk(int port, const std::string& path, int connections, int seconds, const std::filesystem::path& scratch,
                const std::vector<std::string>& headers = {});

// A bare server of the same kind on a free loopback port that answers every GET with one body, sent
// as the real server sends it (compressed, once, when the request asks): no routing, no snapshot, no
// cache lookup. Against it a figure has its floor: what the machine and the client allow for a reply
// of this size.
class BareServer {
 public:
  BareServer(std::string body, std::string content_type);
  ~BareServer();
  BareServer(const BareServer&) = delete;
  BareServer& operator=(const BareServer&) = delete;
  int port() const { return port_; }

 private:
  std::unique_ptr<http::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

// The floor of a wrk figure: the same run against a BareServer with `body`.
LoadFigures wrk_floor(const std::string& body, const std::string& content_type, int connections, int seconds,
                      const std::filesystem::path& scratch, const std::vector<std::string>& headers = {});

// "12,345 req/s, p50 0.41 ms, p99 1.23 ms, wrk 45% of the CPU" (or "wrk not run").
std::string describe(const LoadFigures& f);

// What the load generator alone allows: its processor time per reply, with every core of the machine
// to itself, bounds the replies per second, and with `connections` always waiting, the mean latency
// from below ("wrk alone, given all 2 cores: at most 2,800 req/s, a mean latency of at least 11.4 ms").
std::string client_limit(const LoadFigures& f, int connections);

// Milliseconds per GET, `count` of them, on one kept-alive connection (after one unmeasured request).
std::vector<double> timed_gets(int port, const std::string& path, int count, const httplib::Headers& headers = {});

// The value at quantile q (0..1) of the samples.
double quantile(std::vector<double> samples, double q);

}  // namespace quenlow::tools
