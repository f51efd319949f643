// Preferences and the Settings page.
#include "app/hl_paths.h"
#include "model/catalog.h"
#include "server/prefs.h"
#include "server/routes.h"
#include "server/static_files.h"
#include "server/sync_time.h"
#include "shell/autostart.h"
#include "shell/refresh.h"
#include "util/files.h"

namespace quenlow::server::routes {

namespace {

Json catalog_version() {
  auto text = files::read(hl_paths::get().CATALOG / "version.txt");
  if (!text) return nullptr;
  const char* space = " \t\r\n\f\v";
  const auto first = text->find_first_not_of(space);
  if (first == std::string::npos) return "";
  return text->substr(first, text->find_last_not_of(space) - first + 1);
}

}  // namespace

Reply prefs_get(Call&) { return json_reply(prefs::get()); }

Reply prefs_save(Call& call) {
  return json_reply(prefs::save(call.body.is_object() ? call.body : Json::object()));
}

Reply settings(Call&) {
  const auto& paths = hl_paths::get();
  const Json current = prefs::get();
  std::error_code ec;
  return json_reply(Json{
      {"autostart", autostart::autostart_enabled()},
      {"refresh", refresh::refresh_status()},
      {"show_art", current["show_art"]},
      {"alerts", current["alerts"]},
      {"synced_at", synced_at()},
      {"catalog_version", catalog_version()},
      {"app_version", hl_paths::VERSION},
      {"data_dir", files::utf8(paths.DATA)},
      {"has_state", std::filesystem::exists(paths.STATE_FILE, ec)},
  });
}

Reply settings_alerts(Call& call) {
  const bool on = prefs::truthy(member(call, "on"));
  hl_paths::save_settings(Json{{"alerts", on}});
  return json_reply(Json{{"alerts", on}});
}

Reply settings_art(Call& call) {
  const bool on = prefs::truthy(member(call, "on"));
  hl_paths::save_settings(Json{{"show_art", on}});
  return json_reply(Json{{"show_art", on}});
}

Reply settings_autostart(Call& call) {
  return json_reply(Json{{"autostart", autostart::set_autostart(prefs::truthy(member(call, "on")))}});
}

Reply settings_refresh_catalog(Call&) {
  return json_reply(Json{{"started", refresh::refresh_catalog([] { data::reload_catalog(); })}});
}

}  // namespace quenlow::server::routes
