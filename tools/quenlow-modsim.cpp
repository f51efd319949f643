// Plays the game mod against a receiver: a login dump, then small incremental batches.
//   quenlow-modsim [--url http://127.0.0.1:8270/] [--token T | --data-dir DIR] [--seed N]
//                  [--records 5000] [--batches 10] [--batch-size 20]
//   quenlow-modsim --game-dir DIR [...]
// With --game-dir it reads its targets from the mod's settings in that game folder, as the mod does
// at game start, posts to each target on this PC (others are only logged) and writes the mod's log
// lines, failed uploads included, to community_patch.log there.
#include <httplib.h>

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "lib/modsim.h"
#include "setup/setup.h"
#include "setup/toml_json.h"
#include "util/files.h"
#include "util/text.h"

namespace {

using quenlow::Json;

// url and token count only without game_dir, which brings its own targets.
struct Args {
  std::string url = "http://127.0.0.1:8270/";
  std::string token;
  std::string data_dir;
  std::string game_dir;
  uint64_t seed = 1;
  size_t records = 5000;
  size_t batches = 10;
  size_t batch_size = 20;
};

void usage() {
  std::fputs(
      "usage: quenlow-modsim [--url URL] [--token TOKEN | --data-dir DIR] [--seed N] [--records N]\n"
      "                      [--batches N] [--batch-size N]\n"
      "       quenlow-modsim --game-dir DIR [--seed N] [--records N] [--batches N] [--batch-size N]\n",
      stderr);
}

// True only when the whole text is an unsigned decimal number that fits: 20 passes; 20x, -1 and an
// empty text don't.
bool number(const std::string& text, uint64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Takes the arguments as pairs of name and value. A number that fails to parse makes its branch
// false, and the chain then runs on to the final return false. Zero is allowed for records and
// batches, which leaves those posts out, but not for batch-size.
bool parse(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    if (i + 1 >= argc) return false;
    const std::string val = argv[++i];
    uint64_t n = 0;
    if (opt == "--url") a.url = val;
    else if (opt == "--token") a.token = val;
    else if (opt == "--data-dir") a.data_dir = val;
    else if (opt == "--game-dir") a.game_dir = val;
    else if (opt == "--seed" && number(val, n)) a.seed = n;
    else if (opt == "--records" && number(val, n)) a.records = n;
    else if (opt == "--batches" && number(val, n)) a.batches = n;
    else if (opt == "--batch-size" && number(val, n) && n > 0) a.batch_size = n;
    else return false;
  }
  return true;
}

// name is used only in the mod's log lines and is empty for a target given by --url.
struct Target {
  std::string name, url, token;
};

// Only addresses on this PC are posted to: a simulated account never leaves the machine.
bool on_this_pc(const std::string& url) {
  // An https address or one without a port isn't matched, even on this PC.
  return url.starts_with("http://127.0.0.1:") || url.starts_with("http://localhost:");
}

std::string log_stamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  // The milliseconds within the current second, padded to three digits below: 42 becomes 042.
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return fmt::format("[{}.{:03}]", quenlow::setup::local_stamp(now), ms);
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (!parse(argc, argv, a)) {
    usage();
    return 2;
  }
  // --token wins over the file. The text is trimmed because a line break at its end would end up
  // in the request header.
  if (a.token.empty() && !a.data_dir.empty()) {
    auto text = quenlow::files::read(quenlow::files::from_utf8(a.data_dir) / "token.txt");
    if (!text) {
      std::fprintf(stderr, "can't read token.txt in %s\n", a.data_dir.c_str());
      return 2;
    }
    a.token = quenlow::text::trim(*text);
  }
  std::vector<Target> targets;
  std::filesystem::path mod_log;
  if (!a.game_dir.empty()) {
    const auto game = quenlow::files::from_utf8(a.game_dir);
    mod_log = game / quenlow::setup::MOD_LOG;
    const auto text = quenlow::files::read(game / quenlow::setup::MOD_SETTINGS);
    const auto doc = text ? quenlow::setup::parse_toml(*text) : std::nullopt;
    if (!doc) {
      std::fprintf(stderr, "can't read the mod's settings in %s\n", a.game_dir.c_str());
      return 2;
    }
    // The mod starts a fresh log at each game start.
    quenlow::files::write_atomic(mod_log, log_stamp() + " [info] Community Mod (simulated) loaded\n");
    // A missing sync or targets table becomes an empty one, so the run goes on to the warning
    // below and exits with 1.
    const Json sync = doc->value("sync", Json::object());
    const Json table = sync.is_object() ? sync.value("targets", Json::object()) : Json::object();
    for (const auto& [name, t] : table.items())
      if (t.is_object() && t.value("url", Json()).is_string() && t.value("token", Json()).is_string())
        targets.push_back({name, t["url"].get<std::string>(), t["token"].get<std::string>()});
    if (targets.empty()) std::fprintf(stderr, "the mod's settings have no sync targets\n");
  } else {
    targets.push_back({"", a.url, a.token});
  }

  bool all_ok = true;
  for (const Target& target : targets) {
    // A skipped target leaves all_ok alone, so it doesn't make the run fail.
    if (!mod_log.empty() && !on_this_pc(target.url)) {
      quenlow::files::append(mod_log, fmt::format("{} [info] SYNC - {} skipped (not on this PC in a simulation)\n",
                                                  log_stamp(), target.name));
      continue;
    }
    // "http://host:port/path" -> base "http://host:port" and the path.
    const std::string& url = target.url;
    const auto scheme = url.find("://");
    const auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    const std::string base = slash == std::string::npos ? url : url.substr(0, slash);
    const std::string path = slash == std::string::npos ? "/" : url.substr(slash);

    httplib::Client client(base);
    client.set_keep_alive(true);
    client.set_read_timeout(60, 0);
    client.set_write_timeout(60, 0);

    quenlow::tools::ModSimOptions options;
    options.seed = a.seed;
    // A new simulator for each target, from the same seed, so what was posted to one target
    // doesn't move another's account on.
    quenlow::tools::ModSim sim(options);
    size_t posted = 0, ok = 0, records = 0;
    double slowest_ms = 0, total_ms = 0;
    // Sends one batch and adds it to the totals. A failure is reported, but the run goes on with
    // the next batch. Only status 200 counts as accepted. posted goes up before it is printed, so
    // batch numbers start at 1.
    auto post = [&](const Json& batch, bool prime) {
      httplib::Headers headers{{"vrk-sync-token", target.token}};
      if (prime) headers.emplace("X-PRIME-SYNC", "1");
      const std::string body = batch.dump();
      // Started after the batch is serialised, so the time covers just the request.
      const auto t0 = std::chrono::steady_clock::now();
      auto res = client.Post(path, headers, body, "application/json");
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      ++posted;
      records += batch.size();
      total_ms += ms;
      slowest_ms = std::max(slowest_ms, ms);
      const std::string outcome = res ? fmt::format("HTTP {}", res->status)
                                      : fmt::format("Could not connect ({})", httplib::to_string(res.error()));
      if (res && res->status == 200) ++ok;
      else std::fprintf(stderr, "batch %zu: %s\n", posted, (res ? outcome + " " + res->body : outcome).c_str());
      if (!mod_log.empty())
        quenlow::files::append(mod_log, fmt::format("{} [{}] SYNC-UPLOAD - {} (batch {}): {}\n", log_stamp(),
                                                    res && res->status == 200 ? "info" : "error", target.name,
                                                    posted, outcome));
    };
    if (a.records > 0) post(sim.login_dump(a.records), true);
    // Every fifth batch carries the prime header as the login dump does: with 10 batches, those at
    // i 4 and 9.
    for (size_t i = 0; i < a.batches; ++i) post(sim.incremental(a.batch_size), i % 5 == 4);
    // With nothing posted the mean is given as 0 instead of dividing by zero.
    std::printf("posted %zu batches (%zu records) to %s: %zu accepted; mean %.1f ms, slowest %.1f ms\n", posted,
                records, url.c_str(), ok, posted ? total_ms / posted : 0.0, slowest_ms);
    all_ok = all_ok && ok == posted;
  }
  // Having no target counts as a failure, since all_ok would still be true.
  return all_ok && !targets.empty() ? 0 : 1;
}
