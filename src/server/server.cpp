#include "server/server.h"

#include <fmt/format.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <mutex>

#include "base/crash.h"
#include "base/paths.h"
#include "platform/connection.h"
#include "platform/system.h"
#include "server/overlay.h"
#include "server/routes.h"
#include "util/http_server.h"
#include "views/officers/officers.h"
#include "views/research/research.h"
#include "util/text.h"
#include "watcher/watcher.h"

namespace quenlow::server {

namespace {

std::atomic<bool> g_ready{true};
std::mutex g_step_mutex;
std::string g_step;  // guarded by g_step_mutex

void write(Reply reply, const httplib::Request& req, httplib::Response& res) {
  res.status = reply.status;
  for (const auto& [name, value] : reply.headers) res.set_header(name, value);
  if (reply.shared) return http::send(req, res, std::move(reply.shared), reply.content_type);
  http::send(req, res, std::move(reply.body), reply.content_type);
}

using text::lower;

// Only our own names reach the API: a page on another site whose name was pointed at 127.0.0.1
// (DNS rebinding) sends its own host name here and is turned away.
bool host_allowed(const httplib::Request& req, int port) {
  if (req.get_header_value_count("Host") != 1) return false;
  const std::string host = lower(req.get_header_value("Host"));
  std::string name = host;
  std::string rest;
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string::npos) return false;
    name = host.substr(0, close + 1);
    rest = host.substr(close + 1);
  } else if (const auto colon = host.find(':'); colon != std::string::npos) {
    name = host.substr(0, colon);
    rest = host.substr(colon);
  }
  if (!rest.empty() && rest != ":" + std::to_string(port)) return false;
  return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

bool origin_allowed(const httplib::Request& req, int port) {
  if (!req.has_header("Origin")) return true;
  const std::string origin = req.get_header_value("Origin");
  return origin == fmt::format("http://127.0.0.1:{}", port) || origin == fmt::format("http://localhost:{}", port);
}

Call make_call(const httplib::Request& req) {
  Call call;
  const auto& target = req.target;
  const auto query_at = target.find('?');
  call.path = target.substr(0, query_at);
  if (query_at != std::string::npos) call.params = parse_query(std::string_view(target).substr(query_at + 1));
  return call;
}

// Runs a table; any error inside a route is a 500 with its text, and nothing else is affected.
Reply run(const std::vector<Route>& table, Call& call, const httplib::Request& req) {
  try {
    return dispatch(table, call);
  } catch (const std::exception& e) {
    fmt::print(stderr, "Error serving {} {}: {}\n", req.method, req.target, e.what());
    return error_reply(500, e.what());
  } catch (...) {
    fmt::print(stderr, "Error serving {} {}: unknown error\n", req.method, req.target);
    return error_reply(500, "unknown error");
  }
}

void serve_post(const httplib::Request& req, httplib::Response& res, int port) {
  if (!origin_allowed(req, port)) return write(error_reply(403, "forbidden"), req, res);
  Call call = make_call(req);
  if (!req.body.empty()) {
    call.body = json::try_parse(req.body);
    if (call.body.is_discarded()) {
      // A body that isn't JSON gets no answer at all: the connection is ended and nothing changes.
      res.status = 400;
      if (!platform::drop_tcp_connection(req.local_addr, req.local_port, req.remote_addr, req.remote_port)) {
        write(error_reply(400, "bad request"), req, res);
        res.set_header("Connection", "close");
      }
      return;
    }
  }
  write(run(routes::table().post, call, req), req, res);
}

void serve(const httplib::Request& req, httplib::Response& res) {
  int port = 0;
  try {
    port = paths::get().DASHBOARD_PORT;
  } catch (const std::exception& e) {
    return write(error_reply(500, e.what()), req, res);
  }
  if (!host_allowed(req, port)) return write(error_reply(403, "forbidden"), req, res);
  // HEAD answers as GET does; httplib leaves the body out and keeps its length.
  if (req.method == "GET" || req.method == "HEAD") {
    Call call = make_call(req);
    return write(run(routes::table().get, call, req), req, res);
  }
  if (req.method == "POST") return serve_post(req, res, port);
  write(error_reply(501, "unsupported method"), req, res);
}

// httplib reads the body of these methods after the pre-routing step.
bool body_follows(const httplib::Request& req) {
  const auto& m = req.method;
  const bool reads_body = m == "POST" || m == "PUT" || m == "PATCH" || m == "DELETE" || m == "PRI";
  if (!reads_body) return false;
  if (req.has_header("Transfer-Encoding")) return true;
  return req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0";
}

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
  // Everything is answered here, before httplib's own routing, except requests whose body httplib has
  // yet to read: those wait for the body so that a refused request never leaves it unread on the
  // connection (where it would be taken for the next request).
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (body_follows(req)) return httplib::Server::HandlerResponse::Unhandled;
    serve(req, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  const std::string all = "[\\s\\S]*";
  server.Get(all, serve);
  server.Post(all, serve);
  server.Put(all, serve);
  server.Patch(all, serve);
  server.Delete(all, serve);
  server.Options(all, serve);
  server.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
    std::string text = "unknown error";
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
      text = e.what();
    } catch (...) {
    }
    fmt::print(stderr, "Error serving {} {}: {}\n", req.method, req.target, text);
    write(error_reply(500, text), req, res);
  });
}

void start_watcher() {
  if (platform::env("HL_NO_WATCHER").value_or("") == "1") return;
  watcher::start();
}

Json launch_overlay(const Json&) { return overlay::open(); }

int main(int, char**) {
  int port = 0;
  try {
    port = paths::get().DASHBOARD_PORT;
  } catch (const std::exception& e) {
    fmt::print(stderr, "{}\n", e.what());
    return 2;
  }
  auto server = http::make_server();
  mount(*server);
  if (!server->bind_to_port("127.0.0.1", port)) {
    fmt::print(stderr, "Can't listen on 127.0.0.1:{}\n", port);
    return 1;
  }
  // The catalog and the research and officer files are read while the server already answers, so the first page
  // doesn't wait on them; a page that comes first shares the one load.
  if (catalog_present())
    crash::spawn("warm-up", [] {
      try {
        data::_research_details(*data::catalog());
        data::_officer_details(*data::catalog());
      } catch (const std::exception& e) {
        fmt::print(stderr, "Couldn't load the game data: {}\n", e.what());
      }
    });
  start_watcher();
  fmt::print("VRK dashboard on http://127.0.0.1:{}/\n", port);
  std::fflush(stdout);
  server->listen_after_bind();
  return 0;
}

}  // namespace quenlow::server
