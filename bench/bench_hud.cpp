// The HUD at full scale: the summary for a new account state (cold) and again (warm), and a keyed request to
// the phone server on a free port (warm).

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "base/paths.h"
#include "lib/bench_folder.h"
#include "lib/catalog_gen.h"
#include "lib/modsim.h"
#include "model/catalog.h"
#include "platform/net.h"
#include "receiver/merge.h"
#include "server/hudlan.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/json.h"
#include "views/hud/hud.h"

namespace fs = std::filesystem;
using namespace quenlow;
using Clock = std::chrono::steady_clock;
using tools::median;
using tools::ms_since;

// Times the HUD summary directly and then through the phone server. Fifteen rounds each write a
// newly stamped state and time one cold and fifty warm summaries, with the snapshot counted in
// both. The phone server is then switched on, asked 300 times over one client, and stopped before
// the temp folder is removed. The port has to be chosen and put in force through paths::use before
// that server starts.
int main(int argc, char** argv) {
  auto bench = tools::full_scale_bench("hud", argc, argv);
  auto& folder = bench.folder;
  paths::Paths& paths = folder.paths;
  paths.HUD_PORT = platform::free_loopback_port();
  paths::use(paths);
  files::write_atomic(paths.APP_DIR / "dashboard" / "static" / "hud.html", "<!doctype html>");
  (void)data::catalog();

  tools::ModSim sim(tools::ModSimOptions::for_catalog(bench.options));
  Json state = receiver::empty_state();
  receiver::merge(state, receiver::as_records(sim.login_dump(5000)));
  // One event gives its day as a word and the other as a number, so the summary handles both
  // forms.
  const Json events = Json::array({Json{{"name", "Armada"}, {"day", "daily"}, {"time", "21:00"}, {"remind", 10}},
                                   Json{{"name", "Territory"}, {"day", 5}, {"time", "19:30"}, {"remind", 30}}});

  std::vector<double> cold, warm;
  for (int round = 0; round < 15; ++round) {
    state["updated_at"] = fmt::format("2026-01-01T00:00:{:02}+00:00", round);
    // The trailing spaces change the file's size each round, as the stamp alone wouldn't: round 14
    // is 14 bytes longer than round 0.
    files::write_atomic(paths.STATE_FILE, json::compact(state) + std::string(static_cast<size_t>(round), ' '));
    // Fixed for the whole round, so the warm calls ask about the same second as the cold one.
    const int64_t now = clock::unix_now();
    auto t = Clock::now();
    (void)hud::summary(data::take_snapshot(), now, data::local_time(now), events);
    cold.push_back(ms_since(t));
    for (int i = 0; i < 50; ++i) {
      t = Clock::now();
      (void)hud::summary(data::take_snapshot(), now, data::local_time(now), events);
      warm.push_back(ms_since(t));
    }
  }
  fmt::print("hud summary: cold median {:.2f} ms (target 20 ms); warm median {:.2f} ms (target 2 ms)\n", median(cold),
             median(warm));

  hudlan::apply(Json{{"hud_phone", true}});
  httplib::Client client("127.0.0.1", paths.HUD_PORT);
  client.set_keep_alive(true);
  // The key is read after apply has switched the phone HUD on, and goes in the query.
  const std::string target = "/api/hud?k=" + hudlan::key();
  std::vector<double> phone;
  size_t bytes = 0;
  for (int i = 0; i < 300; ++i) {
    const auto t = Clock::now();
    auto res = client.Get(target);
    phone.push_back(ms_since(t));
    if (!res || res->status != 200) fmt::print("phone request failed\n");
    else bytes = res->body.size();
  }
  hudlan::stop();
  fmt::print("keyed phone request: warm median {:.2f} ms (target 10 ms), {} bytes\n", median(phone), bytes);

  data::forget_catalog();
  std::error_code ec;
  fs::remove_all(folder.root, ec);
  return 0;
}
