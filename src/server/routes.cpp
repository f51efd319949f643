// The route tables. Rows are tried in order; a row of a feature that isn't built yet is simply not here,
// so its path falls through to "not found". New rows go at their place in the order.
#include "server/routes.h"

namespace quenlow::server::routes {

const std::vector<Route>& get_table() {
  static const std::vector<Route> table = {
      {exact("/api/ready"), ready},
      {exact("/api/version"), version},
      {prefix("/api/"), catalog_gate},
      {exact("/api/ping"), ping},
      {exact("/api/missions"), missions},
      {exact("/api/prefs"), prefs_get},
      {exact("/api/settings"), settings},
      {exact("/api/diagnostics/threads"), thread_stacks},
      {prefix("/api/mission/"), mission},
      {exact("/api/research_path"), research_path},
      {exact("/api/resource_help"), resource_help},
      {any_path(), static_file},
  };
  return table;
}

const std::vector<Route>& post_table() {
  static const std::vector<Route> table = {
      {exact("/api/setup/catalog"), setup_catalog},
      {exact("/api/prefs"), prefs_save},
      {exact("/api/settings/alerts"), settings_alerts},
      {exact("/api/settings/art"), settings_art},
      {exact("/api/settings/autostart"), settings_autostart},
      {exact("/api/settings/refresh-catalog"), settings_refresh_catalog},
  };
  return table;
}

Json member(const Call& call, const char* name) {
  if (!call.body.is_object()) return nullptr;
  auto it = call.body.find(name);
  return it == call.body.end() ? Json(nullptr) : *it;
}

}  // namespace quenlow::server::routes
