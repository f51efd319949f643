// Seeds a data folder for the demo: the sample game catalog and a sample account that matches it,
// ingested batch by batch as the receiver would (so the sync log and state.json are the real thing).
//
// It also lays out a stand-in game folder (demo-game/ in the data folder) and connects the mod in it,
// so the demo counts as set up and the setup page shows every step done.
//
//   HOLLIN_DATA=<folder> quenlow-demo-seed [--scale small|full] [--seed N] [--batches N]
//   quenlow-demo-seed --fake-game DIR     (only the stand-in game folder, not connected: for trying setup)
#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/paths.h"
#include "base/prefs.h"
#include "base/settings.h"
#include "lib/catalog_gen.h"
#include "lib/demo_history.h"
#include "lib/fake_game.h"
#include "lib/modsim.h"
#include "model/gate_files.h"
#include "model/names.h"
#include "model/snapshot.h"
#include "receiver/state_store.h"
#include "setup/setup.h"
#include "util/files.h"
#include "util/clock.h"
#include "views/missions/gates.h"

using namespace quenlow;

namespace {

// One hidden gate "reported" by the sample player, so every source of gates shows on the demo. The
// names are those of the default sample catalog; another seed has other names and gets no report.
void report_sample_gate() {
  const data::Snapshot snap = data::take_snapshot();
  for (const Json& m : snap.cat().missions) {
    const auto id = data::as_int(json::field(m, "id"));
    if (!id || data::mission_name(snap.cat(), *id) != "The Frozen Reckoning") continue;
    const Json answer = data::edit_user_gates([&](const Json& rows, const gates::Store& store) {
      return gates::report(snap, rows, *id, "Bright Veil", false, clock::unix_now(), store);
    });
    if (answer.value("ok", false)) fmt::print("Reported a sample hidden gate: The Frozen Reckoning needs Bright Veil\n");
    return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  tools::CatalogGenOptions catalog_options;
  catalog_options.scale = tools::CatalogScale::full;
  int batches = 12;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--scale" && has_value) {
      catalog_options.scale = std::strcmp(argv[++i], "small") == 0 ? tools::CatalogScale::small : tools::CatalogScale::full;
    } else if (arg == "--seed" && has_value) {
      catalog_options.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--batches" && has_value) {
      batches = std::atoi(argv[++i]);
    } else if (arg == "--fake-game" && has_value) {
      const auto dir = files::from_utf8(argv[++i]);
      tools::write_fake_game(dir, {.receiver_port = paths::get().RECEIVER_PORT});
      fmt::print("Wrote a stand-in game folder: {}\n", files::utf8(dir));
      return 0;
    } else {
      fmt::print(stderr, "usage: quenlow-demo-seed [--scale small|full] [--seed N] [--batches N]\n");
      return 2;
    }
  }

  try {
    paths::ensure_data_dir();
    const auto& paths = paths::get();
    if (!std::filesystem::exists(paths.CATALOG / "version.txt")) {
      fmt::print("Writing the sample catalog into {}\n", paths.CATALOG.string());
      const auto stats = tools::generate_catalog_local_stats(paths.CATALOG, catalog_options);
      fmt::print("  {} files, {:.1f} MB\n", stats.files, static_cast<double>(stats.bytes) / 1e6);
    }
    if (!std::filesystem::exists(paths.STATE_FILE)) {
      auto sim_options = tools::ModSimOptions::for_catalog(catalog_options);
      // The account's clock starts now, so its running timers (building upgrades, research) are
      // still running when the demo opens.
      sim_options.start_time = clock::unix_now();
      tools::ModSim sim(sim_options);
      fmt::print("Syncing a sample account ({} batches)\n", batches + 1);
      receiver::ingest(sim.login_dump(5000), "/", nullptr, clock::iso_utc_now());
      for (int i = 0; i < batches; ++i) receiver::ingest(sim.incremental(20), "/", nullptr, clock::iso_utc_now());
      // A sample alliance schedule, so the HUD and the reminders have events to show.
      if (prefs::get().value("alliance_events", Json::array()).empty()) {
        prefs::save(Json{{"alliance_events", Json::array({
                              Json{{"name", "Armada"}, {"day", "daily"}, {"time", "20:00"}, {"remind", 15}},
                              Json{{"name", "Territory takeover"}, {"day", 5}, {"time", "18:30"}, {"remind", 30}},
                          })}});
        fmt::print("Added a sample alliance schedule: a daily armada and a Saturday territory takeover\n");
      }
    }
    // A few months of progress for the Overview's chart; the app would otherwise start one from the sync log.
    if (!std::filesystem::exists(paths.DATA / "history.jsonl")) {
      if (const size_t written = tools::write_demo_history(catalog_options.seed))
        fmt::print("Wrote a sample progress history: {} snapshots over four months\n", written);
    }
    if (!std::filesystem::exists(data::user_gates_file())) report_sample_gate();
    const auto game = paths.DATA / "demo-game";
    // The mod's settings name the receiver port this run uses: a demo seeded under another
    // VRK_RECEIVER_PORT is connected again, so setup never shows it connected to a port nobody answers.
    const bool fresh = !std::filesystem::exists(game);
    if (fresh) tools::write_fake_game(game, {.receiver_port = paths.RECEIVER_PORT});
    if (fresh || !setup::connected(game)) {
      const Json connected = setup::connect(game);
      fmt::print("Stand-in game folder {}: {}\n", files::utf8(game),
                 connected.value("ok", false) ? "mod connected" : connected.value("error", "not connected"));
    }
    fmt::print("Token for the mod: {}\n", settings::sync_token());
  } catch (const std::exception& e) {
    fmt::print(stderr, "Couldn't seed the demo data folder: {}\n", e.what());
    return 1;
  }
  return 0;
}
