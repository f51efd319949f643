// HTTP load figures for the benchmarks: wrk runs and one-client latencies against a local server.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <httplib.h>

namespace quenlow::tools {

struct LoadFigures {
  double requests_per_second = 0;
  double p50_ms = 0;
  double p99_ms = 0;
  long long errors = 0;  // non-2xx replies and socket errors
  bool ran = false;      // false when wrk is missing or its output could not be read
};

// `wrk` with two threads and `connections` kept-alive connections for `seconds` against
// http://127.0.0.1:port<path>, after a one-second warm-up run; `scratch` holds its output file.
LoadFigures wrk(int port, const std::string& path, int connections, int seconds, const std::filesystem::path& scratch,
                const std::vector<std::string>& headers = {});

// "12,345 req/s, p50 0.41 ms, p99 1.23 ms" (or "wrk not run").
std::string describe(const LoadFigures& f);

// Milliseconds per GET, `count` of them, on one kept-alive connection (after one unmeasured request).
std::vector<double> timed_gets(int port, const std::string& path, int count, const httplib::Headers& headers = {});

// The value at quantile q (0..1) of the samples.
double quantile(std::vector<double> samples, double q);

}  // namespace quenlow::tools
