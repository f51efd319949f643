// Readiness, version, the ping, thread stacks and the static pages.
#include <filesystem>

#include "base/crash.h"
#include "base/paths.h"
#include "server/routes.h"
#include "server/server.h"
#include "server/static_files.h"
#include "model/status.h"

namespace quenlow::server::routes {

namespace {


Reply ready(Call&) { return json_reply(Json{{"ready", server::ready()}, {"step", warm_step()}}); }

Reply version(Call&) { return json_reply(Json{{"version", paths::VERSION}}); }

Reply ping(Call&) { return json_reply(Json{{"synced_at", data::last_sync()}, {"build", build_stamp()}}); }

Reply thread_stacks(Call&) { return plain_reply(crash::thread_stacks(12), "text/plain; charset=utf-8"); }

Reply static_file(Call& call) { return server::static_file(call.path); }

}  // namespace

void add_core_routes(RouteTable& t) {
  t.get.push_back({exact("/api/ready"), ready});
  t.get.push_back({exact("/api/version"), version});
  t.get.push_back({exact("/api/ping"), ping});
  t.get.push_back({exact("/api/diagnostics/threads"), thread_stacks, /*catalog=*/true});
}

void add_fallback_routes(RouteTable& t) {
  // API paths of features this build doesn't have: "not found", or "catalog_missing" before the
  // first catalog download, as the pages expect of any catalog route.
  t.get.push_back({prefix("/api/"), [](Call&) { return not_found(); }, /*catalog=*/true});
  t.get.push_back({any_path(), static_file});
}

}  // namespace quenlow::server::routes
