// The web pairing's status as the Settings card polls it: the state, the web target read from a mod's
// settings file of about 200 lines, and the remembered code from the settings.

#include <chrono>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "base/settings.h"
#include "lib/bench_folder.h"
#include "lib/fake_game.h"
#include "setup/setup.h"
#include "setup/webpair.h"
#include "util/files.h"

namespace fs = std::filesystem;
using namespace quenlow;
using Clock = std::chrono::steady_clock;
using tools::median;
using tools::ms_since;

int main() {
  auto folder = tools::use_bench_folder("webpair");
  const fs::path game = folder.root / "game";
  tools::write_fake_game(game);
  // A settings file a player has kept for a while: the mod's tables and many switches of their own.
  std::string text = tools::fake_mod_settings(8270);
  for (int i = 0; text.size() < 200 * 24; ++i) text += fmt::format("\n[extra_{}]\nswitch_{} = true\n", i, i);
  files::write_atomic(game / std::string(setup::MOD_SETTINGS), text);
  setup::connect_web(game, "https://sync.example.net/v1/ingest", "tsy_benchbenchbench");
  settings::save(Json{{"game_dir", files::utf8(game)}});
  size_t lines = 0;
  for (char c : files::read(game / std::string(setup::MOD_SETTINGS)).value_or("")) lines += c == '\n';

  webpair::Pairing pairing(webpair::system_environment());
  std::vector<double> times;
  for (int i = 0; i < 500; ++i) {
    const auto t = Clock::now();
    const Json status = pairing.status();
    times.push_back(ms_since(t));
    if (status["connected_to"].is_null()) fmt::print("not connected!\n");
  }
  fmt::print("webpair status with a {}-line mod settings file: median {:.3f} ms (target 2 ms)\n", lines, median(times));
  std::error_code ec;
  fs::remove_all(folder.root, ec);
  return 0;
}
