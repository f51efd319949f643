/*
 * Runs a small HTTP server on its own thread, which gives phones a page and, against a key, a JSON
 * summary. start() binds the port and leaves the listening to the thread; stop() takes both out of
 * the shared state and waits for the thread to end; apply() picks one of the two from the
 * preferences and answers with status(). g_mutex guards the server, its thread and the last error,
 * g_key_mutex the key file, and no function here takes one while holding the other.
 */
#include "server/hudlan.h"

#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "base/crash.h"
#include "base/paths.h"
#include "base/prefs.h"
#include "model/snapshot.h"
#include "platform/net.h"
#include "platform/threads.h"
#include "util/clock.h"
#include "util/crypto.h"
#include "util/files.h"
#include "util/http_server.h"
#include "util/text.h"
#include "views/hud/hud.h"

namespace quenlow::hudlan {

namespace {

// Shorter stored text counts as no key. A made key has 24 characters: 18 random bytes are 144
// bits, and base64url carries 6 bits in each character.
constexpr size_t kMinKey = 16;

std::filesystem::path key_file() { return paths::get().DATA / "hud_token.txt"; }

std::mutex g_key_mutex;  // one key made at a time

// The running server and the last start error. Guarded by g_mutex.
std::mutex g_mutex;
std::unique_ptr<http::Server> g_server;
std::thread g_thread;
std::optional<std::string> g_error;

void common_headers(httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Referrer-Policy", "no-referrer");
}

void empty(httplib::Response& res, int status) {
  res.status = status;
  res.set_content("", "text/plain");
}

void bad_key(httplib::Response& res) {
  res.status = 403;
  res.set_content(R"({"error":"bad key"})", "application/json");
}

void page(const httplib::Request&, httplib::Response& res) {
  const auto html = files::read(paths::get().APP_DIR / "dashboard" / "static" / "hud.html");
  if (!html) return empty(res, 404);
  res.set_content(*html, "text/html; charset=utf-8");
}

void summary(const httplib::Request& req, httplib::Response& res) {
  // The first `k` counts; a missing one is an empty key, which never matches.
  const std::string given = req.has_param("k") ? req.get_param_value("k", 0) : std::string();
  // Checked before anything else, so a request with a wrong key never causes a snapshot.
  if (!crypto::constant_time_equal(given, key())) return bad_key(res);
  try {
    // When the preferences can't be read the summary is still made, with an empty list of events.
    Json events = Json::array();
    try {
      events = json::field(prefs::get(), "alliance_events");
    } catch (const std::exception&) {
    }
    const data::Snapshot snap = data::take_snapshot();
    const int64_t now = clock::unix_now();
    const Json hud = hud::summary(snap, now, data::local_time(now), events);
    res.set_content(json::compact(hud), "application/json");
  } catch (...) {
    spdlog::error("HUD summary failed: {}", crash::describe(std::current_exception()));
    res.status = 500;
    res.set_content(R"({"error":"failed"})", "application/json");
  }
}

std::unique_ptr<http::Server> make() {
  auto server = http::make_server();
  server->Get("/", page);
  server->Get("/hud.html", page);
  server->Get("/api/hud", summary);
  // httplib tries handlers in the order they were added, so this catch-all must stay after the
  // real routes; placed first it would answer them with 404.
  server->Get(R"(.*)", [](const httplib::Request&, httplib::Response& res) { empty(res, 404); });
  const auto refuse = [](const httplib::Request&, httplib::Response& res) { empty(res, 405); };
  server->Post(R"(.*)", refuse);
  server->Put(R"(.*)", refuse);
  server->Patch(R"(.*)", refuse);
  server->Delete(R"(.*)", refuse);
  server->Options(R"(.*)", refuse);
  // Answers httplib makes itself (a request line too long, a bad request) get the same headers; an
  // over-long address can only be a wrong key.
  server->set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    // A body set by a handler, such as the JSON of a failed summary, is kept; only an answer
    // without one gets an empty text body.
    if (res.status == 414 || (res.status == 400 && req.path == "/api/hud")) bad_key(res);
    else if (res.body.empty()) res.set_content("", "text/plain");
    common_headers(res);
  });
  server->set_post_routing_handler([](const httplib::Request&, httplib::Response& res) { common_headers(res); });
  return server;
}

}  // namespace

std::string key() {
  // Held over both the read and the write: two callers that found no file would otherwise each
  // make a key, and the link built from the first would already be dead.
  std::lock_guard lock(g_key_mutex);
  if (const auto stored = files::read(key_file())) {
    const std::string k = text::trim(*stored);
    if (k.size() >= kMinKey) return k;
  }
  const std::string k = crypto::base64url(crypto::random_bytes(18));
  files::write_atomic(key_file(), k + "\n");
  return k;
}

// Takes effect without a restart, as summary() reads the key file again through key() for each
// request. The mutex isn't recursive, so key() can't be called from here.
std::string new_key() {
  std::lock_guard lock(g_key_mutex);
  const std::string k = crypto::base64url(crypto::random_bytes(18));
  files::write_atomic(key_file(), k + "\n");
  return k;
}

void start() {
  std::lock_guard lock(g_mutex);
  if (g_server) return;
  const int port = paths::get().HUD_PORT;
  auto server = make();
  // Bound here and not on the new thread, so a taken port is known before start() returns and
  // status() can report it.
  if (!server->bind_to_port("0.0.0.0", port)) {
    const auto problem = platform::any_address_bind_problem(port);
    g_error = problem && problem->in_use ? fmt::format("Port {} is in use by another program.", port)
              : problem                  ? problem->text
                                         : fmt::format("Couldn't listen on port {}.", port);
    spdlog::warn("HUD phone server failed: {}", *g_error);
    return;
  }
  g_error.reset();
  // The thread keeps a bare pointer because stop() moves the unique_ptr away. The server object
  // itself stays where it is, and stop() joins the thread before destroying it.
  http::Server* raw = server.get();
  g_server = std::move(server);
  g_thread = std::thread([raw] {
    platform::set_thread_name("HUD phone server");
    raw->listen_after_bind();
  });
  spdlog::info("HUD phone server listening on port {}", port);
}

// Only the handover happens under g_mutex, so status() isn't held up while the server winds down.
// The join also waits for requests in progress; called from one of this server's own handlers, it
// would wait for itself.
void stop() {
  std::unique_ptr<http::Server> server;
  std::thread thread;
  {
    std::lock_guard lock(g_mutex);
    server = std::move(g_server);
    thread = std::move(g_thread);
    g_error.reset();
  }
  if (server) server->stop();
  if (thread.joinable()) thread.join();
}

Json apply(const std::optional<Json>& prefs) {
  const Json p = prefs ? *prefs : prefs::get();
  // Only a JSON true starts the server; a 1 or a text isn't equal to it, so it stops the server.
  if (json::field(p, "hud_phone") == true) start();
  else stop();
  return status();
}

Json status() {
  bool on = false;
  Json error = nullptr;
  {
    std::lock_guard lock(g_mutex);
    on = g_server != nullptr;
    if (g_error) error = *g_error;
  }
  const int port = paths::get().HUD_PORT;
  Json url = nullptr;
  // key() may create the key file here, so asking for the status can make the first key.
  if (on)
    if (const auto ip = platform::lan_ipv4()) url = fmt::format("http://{}:{}/hud.html?k={}", *ip, port, key());
  return Json{{"on", on}, {"error", error}, {"port", port}, {"url", url}};
}

}  // namespace quenlow::hudlan
