// Readiness, version, the catalog gate, the ping, thread stacks and the static pages.
#include <filesystem>

#include "app/crash.h"
#include "app/hl_paths.h"
#include "server/routes.h"
#include "server/server.h"
#include "server/static_files.h"
#include "server/sync_time.h"

namespace quenlow::server::routes {

bool catalog_present() {
  std::error_code ec;
  return std::filesystem::exists(hl_paths::get().CATALOG / "version.txt", ec);
}

// Without a catalog only the routes the setup steps need stay open.
std::optional<Reply> catalog_gate(Call& call) {
  if (call.path == "/api/ping" || call.path == "/api/settings" || call.path == "/api/prefs") return std::nullopt;
  if (catalog_present()) return std::nullopt;
  return error_reply(503, "catalog_missing");
}

Reply ready(Call&) { return json_reply(Json{{"ready", server::ready()}, {"step", warm_step()}}); }

Reply version(Call&) { return json_reply(Json{{"version", hl_paths::VERSION}}); }

Reply ping(Call&) { return json_reply(Json{{"synced_at", synced_at()}, {"build", build_stamp()}}); }

Reply thread_stacks(Call&) { return plain_reply(crash::thread_stacks(12), "text/plain; charset=utf-8"); }

Reply static_file(Call& call) { return server::static_file(call.path); }

}  // namespace quenlow::server::routes
