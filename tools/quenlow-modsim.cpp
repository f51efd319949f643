// Plays the game mod against a receiver: a login dump, then small incremental batches.
//   quenlow-modsim [--url http://127.0.0.1:8270/] [--token T | --data-dir DIR] [--seed N]
//                  [--records 5000] [--batches 10] [--batch-size 20]
#include <httplib.h>

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "lib/modsim.h"
#include "util/files.h"
#include "util/text.h"

namespace {

using quenlow::Json;

struct Args {
  std::string url = "http://127.0.0.1:8270/";
  std::string token;
  std::string data_dir;
  uint64_t seed = 1;
  size_t records = 5000;
  size_t batches = 10;
  size_t batch_size = 20;
};

void usage() {
  std::fputs(
      "usage: quenlow-modsim [--url URL] [--token TOKEN | --data-dir DIR] [--seed N] [--records N]\n"
      "                      [--batches N] [--batch-size N]\n",
      stderr);
}

bool number(const std::string& text, uint64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool parse(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    if (i + 1 >= argc) return false;
    const std::string val = argv[++i];
    uint64_t n = 0;
    if (opt == "--url") a.url = val;
    else if (opt == "--token") a.token = val;
    else if (opt == "--data-dir") a.data_dir = val;
    else if (opt == "--seed" && number(val, n)) a.seed = n;
    else if (opt == "--records" && number(val, n)) a.records = n;
    else if (opt == "--batches" && number(val, n)) a.batches = n;
    else if (opt == "--batch-size" && number(val, n) && n > 0) a.batch_size = n;
    else return false;
  }
  return true;
}


}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (!parse(argc, argv, a)) {
    usage();
    return 2;
  }
  if (a.token.empty() && !a.data_dir.empty()) {
    auto text = quenlow::files::read(quenlow::files::from_utf8(a.data_dir) / "token.txt");
    if (!text) {
      std::fprintf(stderr, "can't read token.txt in %s\n", a.data_dir.c_str());
      return 2;
    }
    a.token = quenlow::text::trim(*text);
  }
  // "http://host:port/path" -> base "http://host:port" and the path.
  const auto scheme = a.url.find("://");
  const auto slash = a.url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  const std::string base = slash == std::string::npos ? a.url : a.url.substr(0, slash);
  const std::string path = slash == std::string::npos ? "/" : a.url.substr(slash);

  httplib::Client client(base);
  client.set_keep_alive(true);
  client.set_read_timeout(60, 0);
  client.set_write_timeout(60, 0);

  quenlow::tools::ModSim sim({.seed = a.seed});
  size_t posted = 0, ok = 0, records = 0;
  double slowest_ms = 0, total_ms = 0;
  auto post = [&](const Json& batch, bool prime) {
    httplib::Headers headers{{"vrk-sync-token", a.token}};
    if (prime) headers.emplace("X-PRIME-SYNC", "1");
    const std::string body = batch.dump();
    const auto t0 = std::chrono::steady_clock::now();
    auto res = client.Post(path, headers, body, "application/json");
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ++posted;
    records += batch.size();
    total_ms += ms;
    slowest_ms = std::max(slowest_ms, ms);
    if (res && res->status == 200) {
      ++ok;
    } else {
      std::fprintf(stderr, "batch %zu: %s\n", posted,
                   res ? fmt::format("HTTP {} {}", res->status, res->body).c_str()
                       : httplib::to_string(res.error()).c_str());
    }
  };
  if (a.records > 0) post(sim.login_dump(a.records), true);
  for (size_t i = 0; i < a.batches; ++i) post(sim.incremental(a.batch_size), i % 5 == 4);
  std::printf("posted %zu batches (%zu records) to %s: %zu accepted; mean %.1f ms, slowest %.1f ms\n", posted,
              records, a.url.c_str(), ok, posted ? total_ms / posted : 0.0, slowest_ms);
  return ok == posted ? 0 : 1;
}
