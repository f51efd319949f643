// The first-run setup page: its status, the game folder (picked or pasted), connecting the mod, and
// the catalog download. These answer without a catalog, so setup can get one.
#include <spdlog/spdlog.h>

#include "base/settings.h"
#include "catalog/refresh.h"
#include "model/catalog.h"
#include "server/routes.h"
#include "setup/setup.h"
#include "setup/webpair.h"
#include "util/files.h"
#include "util/text.h"

namespace quenlow::server::routes {

namespace {

Reply status(Call&) { return json_reply(setup::status()); }

Reply browse(Call&) {
  const auto picked = setup::browse();
  if (picked) settings::save(Json{{"game_dir", files::utf8(*picked)}});
  return json_reply(Json{{"path", picked ? Json(files::utf8(*picked)) : Json(nullptr)},
                         {"ok", picked && setup::is_game_dir(*picked)}});
}

// A pasted path: blanks, then double quotes, off both ends (Explorer's "Copy as path" adds them).
std::string pasted_path(const Json& value) {
  if (!value.is_string()) return {};
  std::string_view t = text::trim_view(value.get_ref<const std::string&>());
  while (!t.empty() && t.front() == '"') t.remove_prefix(1);
  while (!t.empty() && t.back() == '"') t.remove_suffix(1);
  return std::string(t);
}

Reply game_dir(Call& call) {
  const std::string path = pasted_path(member(call, "path"));
  const std::filesystem::path dir = files::from_utf8(path);
  // A whole path only (a relative one would depend on the app's working folder), and stored only
  // once it is known to be a game folder: nothing else from the request is written.
  const bool ok = dir.is_absolute() && setup::is_game_dir(dir);
  if (ok) settings::save(Json{{"game_dir", path}});
  return json_reply(Json{{"ok", ok}});
}

Reply connect(Call&) {
  const auto dir = setup::find_game_dir();
  Json answer = setup::connect(dir ? *dir : std::filesystem::path());
  // Only the outcome: the settings file and the error about it can hold the sync token.
  spdlog::info("setup: connect {}", answer.value("ok", false) ? "done" : answer.contains("error") ? "refused" : "incomplete");
  // A website connect code that waited for the game folder can be claimed now.
  if (answer.value("ok", false)) webpair::claim_pending_in_background();
  return json_reply(answer);
}

Reply catalog(Call&) {
  return json_reply(Json{{"started", refresh::refresh_catalog([] { data::reload_catalog(); })}});
}

}  // namespace

void add_setup_routes(RouteTable& t) {
  t.get.push_back({exact("/api/setup/status"), status});
  t.post.push_back({exact("/api/setup/browse"), browse});
  t.post.push_back({exact("/api/setup/game_dir"), game_dir});
  t.post.push_back({exact("/api/setup/connect"), connect});
  t.post.push_back({exact("/api/setup/catalog"), catalog});
}

}  // namespace quenlow::server::routes
