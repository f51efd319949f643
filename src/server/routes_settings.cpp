// Preferences and the Settings page.
#include "base/paths.h"
#include "base/settings.h"
#include "model/catalog.h"
#include "model/status.h"
#include "base/prefs.h"
#include "server/hudlan.h"
#include "server/routes.h"
#include "server/static_files.h"
#include "base/autostart.h"
#include "catalog/refresh.h"
#include "util/files.h"
#include "util/text.h"
#include "watcher/notify.h"

namespace quenlow::server::routes {

namespace {

Reply prefs_get(Call&) { return json_reply(prefs::get()); }

Reply prefs_save(Call& call) {
  // A body that isn't an object is saved as an empty one, so the page still gets the preferences
  // back instead of an error.
  const Json saved = prefs::save(call.body.is_object() ? call.body : Json::object());
  // Phone access follows its switch at once.
  if (call.body.is_object() && call.body.contains("hud_phone")) hudlan::apply(saved);
  return json_reply(saved);
}

Reply settings(Call&) {
  // `show_art` must be present in the preferences: reading a missing key from a const Json doesn't
  // create it.
  const Json current = prefs::get();
  Json out = Json{
      {"autostart", autostart::autostart_enabled()},
      {"refresh", refresh::refresh_status()},
      {"show_art", current["show_art"]},
      {"alerts", notify::enabled()},
  };
  const Json status = data::status();
  // Copied last, so a status entry replaces one of the same name set above.
  for (const auto& [key, value] : status.items()) out[key] = value;
  return json_reply(out);
}

Reply settings_alerts(Call& call) {
  // A missing "on", or a body that isn't an object, arrives as null and is judged by `truthy`
  // instead of failing the request.
  const bool on = json::truthy(member(call, "on"));
  settings::save(Json{{"alerts", on}});
  return json_reply(Json{{"alerts", on}});
}

Reply settings_art(Call& call) {
  const bool on = json::truthy(member(call, "on"));
  settings::save(Json{{"show_art", on}});
  return json_reply(Json{{"show_art", on}});
}

Reply settings_autostart(Call& call) {
  // Unlike the alerts and art switches, which echo the requested value, this answers with what
  // set_autostart returns.
  return json_reply(Json{{"autostart", autostart::set_autostart(json::truthy(member(call, "on")))}});
}

Reply refresh_catalog(Call&) {
  // The reload is handed over as a callback, so refresh_catalog decides when it runs; "started" is
  // only that call's return value.
  return json_reply(Json{{"started", refresh::refresh_catalog([] { data::reload_catalog(); })}});
}

}  // namespace

// None of these rows is a catalog route, so they answer before the first download too, including
// the one that starts it.
void add_settings_routes(RouteTable& t) {
  t.get.push_back({exact("/api/prefs"), prefs_get});
  t.get.push_back({exact("/api/settings"), settings});
  t.post.push_back({exact("/api/prefs"), prefs_save});
  t.post.push_back({exact("/api/settings/alerts"), settings_alerts});
  t.post.push_back({exact("/api/settings/art"), settings_art});
  t.post.push_back({exact("/api/settings/autostart"), settings_autostart});
  t.post.push_back({exact("/api/settings/refresh-catalog"), refresh_catalog});
}

}  // namespace quenlow::server::routes
