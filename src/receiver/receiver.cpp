// Placeholder until the receiver lands.
#include "receiver/receiver.h"

#include "app/hl_paths.h"
#include "util/http_server.h"

namespace quenlow::receiver {

namespace {
std::string g_token;
}

std::string load_token() { return hl_paths::token(); }
void set_token(std::string token) { g_token = std::move(token); }
void mount(httplib::Server& server) {
  server.Get(".*", [](const httplib::Request&, httplib::Response& res) {
    http::reply_json(res, 200, Json{{"ok", true}, {"updated_at", nullptr}, {"counts", Json::object()}});
  });
}
int main(int, char**) { return 0; }

}  // namespace quenlow::receiver
