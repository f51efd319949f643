// Placeholder until the dashboard server lands.
#include "server/server.h"

#include <atomic>

#include "app/hl_paths.h"
#include "util/http_server.h"

namespace quenlow::server {

namespace {
std::atomic<bool> g_ready{true};
std::mutex g_step_mutex;
std::string g_step;  // guarded by g_step_mutex
}  // namespace

void set_ready(bool ready) { g_ready = ready; }
bool ready() { return g_ready; }
void set_warm_step(std::string text) {
  std::lock_guard lock(g_step_mutex);
  g_step = std::move(text);
}
std::string warm_step() {
  std::lock_guard lock(g_step_mutex);
  return g_step;
}
void mount(httplib::Server& server) {
  server.Get("/api/version", [](const httplib::Request&, httplib::Response& res) {
    http::reply_json(res, 200, Json{{"version", hl_paths::VERSION}});
  });
}
void start_watcher() {}
Json launch_overlay(const Json&) { return Json::object(); }
int main(int, char**) { return 0; }

}  // namespace quenlow::server
