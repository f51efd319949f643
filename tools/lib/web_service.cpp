/*
 * Runs a small HTTP server on its own thread and answers the pairing calls from state kept in
 * Impl. A start or claim call creates a pairing and hands out its secret; polls with that secret
 * stay pending until the pairing is approved, and then yield a token once. The server's handlers
 * and the methods called by tests run on different threads and share that state under one mutex.
 * Stopping drops only the server and its thread, so recorded calls, pairings and the port carry
 * over to a restart.
 */
#include "lib/web_service.h"

#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

namespace quenlow::tools {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTVWXYZ23456789";

struct Reply {
  int status;
  std::string body;
  int times;
};

struct Pairing {
  std::string code;
  int polls = 0;
  bool approved = false;
};

}  // namespace

struct WebService::Impl {
  Options options;
  // 0 lets the first bind pick a port; the number then stays here, so a restart binds the same
  // one.
  int port = 0;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;

  mutable std::mutex mutex;  // guards everything below
  std::condition_variable released;
  std::vector<std::string> calls;
  std::map<std::string, Reply> replies;
  std::map<std::string, Pairing> pairings;  // by secret
  bool approve_all = false;
  bool holding = false;
  size_t waiting = 0;
  // The fixed seed gives the same codes and tokens on each run that makes the same calls in the
  // same order.
  std::mt19937_64 rng{12345};
  int next_secret = 1;

  std::string code() {
    std::string out;
    for (int i = 0; i < 12; ++i) out += kAlphabet[rng() % kAlphabet.size()];
    return out;
  }

  // The canned reply for `path`, if one is set; takes one of its uses.
  std::optional<Reply> canned(const std::string& path) {
    auto it = replies.find(path);
    if (it == replies.end() || it->second.times == 0) return std::nullopt;
    Reply r = it->second;
    // With times 2 the count goes 2, 1, 0 and the third call gets the normal answer again; -1 is
    // left as it is.
    if (it->second.times > 0) --it->second.times;
    return r;
  }

  Json begin(const std::string& code_text) {
    // The counter keeps secrets distinct, so two claims of one code become two pairings.
    const std::string secret = fmt::format("secret-{}-{}", next_secret++, code());
    pairings[secret] = Pairing{code_text};
    Json out = {{"secret", secret},
                {"code", code_text},
                {"display", code_text.substr(0, 4) + "-" + code_text.substr(4, 4) + "-" + code_text.substr(8)},
                {"verify_url", fmt::format("http://127.0.0.1:{}/approve/{}", port, code_text)}};
    if (options.interval) out["interval"] = *options.interval;
    if (options.expires_in) out["expires_in"] = *options.expires_in;
    return out;
  }

  void answer(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "application/json");
  }

  void routes() {
    auto pair_call = [this](const char* path) {
      server->Post(path, [this, path](const httplib::Request& req, httplib::Response& res) {
        std::unique_lock lock(mutex);
        const Json body = json::try_parse(req.body);
        // Logged before the hold below, so calls() already lists a poll that is still waiting.
        calls.push_back(fmt::format("{} {}", path, body.is_discarded() ? req.body : json::compact(body)));
        if (std::string_view(path) == "/api/pair/poll" && holding) {
          ++waiting;
          // The wait gives up the mutex, so other calls and release_polls() get through meanwhile.
          // Replies and approvals are looked at only after it, so what a test sets during the hold
          // applies to the held poll.
          released.wait(lock, [this] { return !holding; });
          --waiting;
        }
        // A canned reply ends the call here: no pairing is created, and a poll isn't counted
        // towards approve_after_polls.
        if (auto r = canned(path)) return answer(res, r->status, r->body);
        const Json& field = json::field(body, std::string_view(path) == "/api/pair/poll" ? "secret" : "code");
        if (std::string_view(path) == "/api/pair/start") return answer(res, 200, json::compact(begin(code())));
        if (std::string_view(path) == "/api/pair/claim") {
          if (!field.is_string()) return answer(res, 400, R"({"error":"no code"})");
          return answer(res, 200, json::compact(begin(field.get<std::string>())));
        }
        auto it = field.is_string() ? pairings.find(field.get<std::string>()) : pairings.end();
        if (it == pairings.end()) return answer(res, 404, R"({"status":"unknown"})");
        Pairing& p = it->second;
        ++p.polls;
        // With approve_after_polls at 3, polls 1 and 2 answer pending and the third succeeds.
        if (approve_all || p.approved || (options.approve_after_polls > 0 && p.polls >= options.approve_after_polls)) {
          const std::string token = options.token_prefix + code() + code();
          // The token is handed out once: a later poll with this secret finds nothing and gets
          // 404.
          pairings.erase(it);
          return answer(res, 200, json::compact(Json{{"status", "ok"}, {"url", options.sync_url}, {"token", token}}));
        }
        answer(res, 200, R"({"status":"pending"})");
      });
    };
    for (const char* path : {"/api/pair/start", "/api/pair/claim", "/api/pair/poll"}) pair_call(path);

    // The approval page a player opens: one button that approves the PC waiting with this code.
    server->Get(R"(/approve/([A-Za-z0-9]+))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string code = req.matches[1];
      res.set_content(fmt::format("<!doctype html><meta charset=utf-8><title>Connect a PC</title>"
                                  "<body style=\"font-family:sans-serif;margin:3em\"><h1>Connect a PC</h1>"
                                  "<p>A PC is waiting with the code <b>{}</b>.</p>"
                                  "<form method=post><button>Connect</button></form></body>",
                                  code),
                      "text/html; charset=utf-8");
    });
    server->Post(R"(/approve/([A-Za-z0-9]+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      const std::string code = req.matches[1];
      bool found = false;
      // No early exit, since several claims can share one code and all of them are approved.
      for (auto& [secret, p] : pairings)
        if (p.code == code) p.approved = found = true;
      res.set_content(found ? "<!doctype html><meta charset=utf-8><body style=\"font-family:sans-serif;margin:3em\">"
                              "<h1>Connected</h1><p>You can close this page; the app finishes on its own.</p></body>"
                            : "<!doctype html><meta charset=utf-8><body><h1>That code has expired</h1></body>",
                      "text/html; charset=utf-8");
    });
  }

  void serve() {
    server = std::make_unique<httplib::Server>();
    routes();
    if (port == 0) {
      port = server->bind_to_any_port("127.0.0.1");
    } else if (!server->bind_to_port("127.0.0.1", port)) {
      throw std::runtime_error(fmt::format("the web service stand-in can't bind port {}", port));
    }
    if (port <= 0) throw std::runtime_error("the web service stand-in can't bind a port");
    // The port is bound before the thread starts, so base_url() is valid once serve() returns. The
    // loop below waits until the server runs, so that a later stop() finds it running.
    thread = std::thread([this] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void halt() {
    {
      std::lock_guard lock(mutex);
      // Held polls are let go first: a handler still waiting would keep a server worker busy, and
      // the join below would not return.
      holding = false;
    }
    released.notify_all();
    if (server) server->stop();
    if (thread.joinable()) thread.join();
    server.reset();
  }
};

WebService::WebService(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->port = impl_->options.port;
  impl_->serve();
}

WebService::~WebService() { impl_->halt(); }

int WebService::port() const { return impl_->port; }
std::string WebService::base_url() const { return fmt::format("http://127.0.0.1:{}", impl_->port); }

std::vector<std::string> WebService::calls() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->calls;
}

size_t WebService::count(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  size_t n = 0;
  // A prefix test; the space ends the path, so a longer path with the same beginning isn't
  // counted.
  for (const auto& c : impl_->calls) n += c.rfind(path + " ", 0) == 0;
  return n;
}

void WebService::set_reply(const std::string& path, int status, std::string body, int times) {
  std::lock_guard lock(impl_->mutex);
  impl_->replies[path] = Reply{status, std::move(body), times};
}

void WebService::approve(const std::string& secret) {
  std::lock_guard lock(impl_->mutex);
  // The empty form is a lasting switch, so it also covers pairings begun later; an unknown secret
  // is ignored.
  if (secret.empty()) impl_->approve_all = true;
  else if (auto it = impl_->pairings.find(secret); it != impl_->pairings.end()) it->second.approved = true;
}

void WebService::hold_polls() {
  std::lock_guard lock(impl_->mutex);
  impl_->holding = true;
}

void WebService::release_polls() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->holding = false;
  }
  impl_->released.notify_all();
}

size_t WebService::waiting_polls() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->waiting;
}

void WebService::stop() { impl_->halt(); }

void WebService::restart() {
  if (!impl_->server) impl_->serve();
}

}  // namespace quenlow::tools
