// The receiver's HTTP side: token check, body, log + merge through the state store, and the
// standalone program.
#include "receiver/receiver.h"
#include "base/settings.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <thread>

#include "base/paths.h"
#include "receiver/merge.h"
#include "receiver/state_store.h"
#include "util/clock.h"
#include "util/crypto.h"
#include "util/files.h"
#include "util/http_server.h"

namespace quenlow::receiver {

namespace {

// Holds the expected token. An empty token (not set yet) accepts no post at all.
class Handler {
 public:
  void set_token(std::string token) {
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
  }
  // A missing header reads as an empty string, which would equal an unset token, so the emptiness
  // test has to stay. The comparison takes constant time so that its duration does not tell how
  // much of a wrong token matched.
  bool token_ok(const std::string& sent) {
    std::lock_guard lock(mutex_);
    return !token_.empty() && crypto::constant_time_equal(sent, token_);
  }

 private:
  std::mutex mutex_;
  std::string token_;  // guarded by mutex_
};

Handler& handler() {
  static Handler h;
  return h;
}

// The request line and headers arrive as bytes; like the HTTP standard's default, read them as
// Latin-1 so they always become valid text in the log.
std::string latin1_to_utf8(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  for (unsigned char c : in) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Two UTF-8 bytes hold the upper half of Latin-1: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 |
      // 0x29 = 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Replies and then closes the connection: used when the body was left unread, so its bytes are
// never taken for a next request and a refused upload is not read at all.
void reply_and_close(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_header("Connection", "close");
  // Shared with the provider below, which the server calls after this function has returned.
  auto text = std::make_shared<std::string>(json::compact(body));
  res.set_content_provider(text->size(), "application/json",
                           [text](size_t offset, size_t length, httplib::DataSink& sink) {
                             http::write_slice(sink, *text, offset, length);
                             return false;  // ends the connection once the reply is out
                           });
}

// Three outcomes: no header counts as 0, a whole decimal number is returned as it is, and anything
// else ("12x", "-1", a value over 64 bits) gives nullopt, which handle_post treats as an unknown
// length.
std::optional<uint64_t> content_length(const httplib::Request& req) {
  if (!req.has_header("Content-Length")) return uint64_t{0};
  const std::string v = req.get_header_value("Content-Length");
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return n;
}

void print_line(const std::string& line) {
  // Plain stdio: a closed or missing stdout must not fail the post.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

const char* kUnreadable =
    "state.json can't be read; the batch is safe in the sync log. Run `quenlow-receiver --rebuild` to "
    "recreate the state from the logs";

// Takes a post through token, size, JSON and storage in that order. Refusals made before the body
// is fully read go through reply_and_close; once it has been read, plain replies can keep the
// connection.
void handle_post(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
  if (!handler().token_ok(req.get_header_value("vrk-sync-token")))
    return reply_and_close(res, 401, {{"error", "bad token"}});
  const auto length = content_length(req);
  // A declared size over the limit is refused before reading, which also bounds the reserve below.
  if (length && *length > http::MAX_BODY_BYTES) return reply_and_close(res, 413, {{"error", "batch too large"}});
  std::string body;
  if (length) body.reserve(static_cast<size_t>(*length));
  bool too_large = false;
  // The declared length may be absent or malformed, so the limit is checked again on the bytes as
  // they arrive. A chunk that would pass it is not appended, and returning false stops the
  // reading.
  const bool read = reader([&](const char* data, size_t n) {
    if (body.size() + n > http::MAX_BODY_BYTES) {
      too_large = true;
      return false;
    }
    body.append(data, n);
    return true;
  });
  // Stopping early makes the reader fail as well, so this test must come first or an oversized
  // batch would be answered with 400.
  if (too_large) return reply_and_close(res, 413, {{"error", "batch too large"}});
  if (!read) return reply_and_close(res, 400, {{"error", "invalid json"}});

  // An empty body becomes an empty array, which goes on to ingest and is logged like other
  // batches.
  Json payload = body.empty() ? Json::array() : json::try_parse(body);
  if (payload.is_discarded()) return http::reply_json(res, 400, {{"error", "invalid json"}});
  body = std::string();

  const std::string received_at = clock::iso_utc_now();
  // Slimming comes before ingest so that the log line and the merged state get the same reduced
  // records. A batch may be an array or one bare object.
  if (payload.is_array()) {
    for (Json& r : payload)
      if (r.is_object() && type_of(r) == "battlelog") slim_battle(r);
  } else if (payload.is_object() && type_of(payload) == "battlelog") {
    slim_battle(payload);
  }
  // An absent header is logged as null, which keeps it apart from one sent empty.
  const Json prime = req.has_header("X-PRIME-SYNC") ? Json(latin1_to_utf8(req.get_header_value("X-PRIME-SYNC")))
                                                    : Json(nullptr);
  IngestResult result;
  // StateUnreadable is a runtime_error, so its handler has to precede the general one. Its reply
  // can say the batch is in the log because ingest appends the line before it reads the state.
  try {
    result = ingest(std::move(payload), latin1_to_utf8(req.target), prime, received_at);
  } catch (const StateUnreadable& e) {
    spdlog::error("sync receiver: state.json can't be read: {}", e.what());
    return http::reply_json(res, 500, {{"error", kUnreadable}});
  } catch (const std::exception& e) {
    spdlog::error("sync receiver: could not store a batch: {}", e.what());
    return http::reply_json(res, 500, {{"error", fmt::format("could not store the batch: {}", e.what())}});
  }
  print_line(fmt::format("[{}] {}{}\n", received_at, render_counts(result.counts),
                         result.changed ? "" : " (no change)"));
  http::reply_json(res, 200, {{"ok", true}});
}

// HEAD requests reach this handler too, since httplib routes them through the Get table.
void handle_get(const httplib::Request& req, httplib::Response& res) {
  if (req.method == "HEAD") return http::reply_json(res, 501, {{"error", "unsupported method"}});
  try {
    http::reply_json(res, 200, status());
  } catch (const StateUnreadable& e) {
    spdlog::error("sync receiver: state.json can't be read: {}", e.what());
    http::reply_json(res, 500, {{"error", kUnreadable}});
  }
}

void handle_unsupported(const httplib::Request&, httplib::Response& res, const httplib::ContentReader&) {
  reply_and_close(res, 501, {{"error", "unsupported method"}});
}

std::atomic<bool> g_interrupted{false};

extern "C" void on_interrupt(int) { g_interrupted.store(true); }

}  // namespace

std::string load_token() { return settings::sync_token(); }

void set_token(std::string token) { handler().set_token(std::move(token)); }

// The patterns match whatever path is requested; for a post the path just ends up in the log line.
void mount(httplib::Server& server) {
  server.Post(".*", handle_post);
  server.Get(".*", handle_get);
  server.Put(".*", handle_unsupported);
  server.Patch(".*", handle_unsupported);
  server.Delete(".*", handle_unsupported);
  server.Options(".*", [](const httplib::Request&, httplib::Response& res) {
    http::reply_json(res, 501, {{"error", "unsupported method"}});
  });
}

int main(int argc, char** argv) {
  bool rebuild_only = false;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--rebuild") rebuild_only = true;
  try {
    paths::ensure_data_dir();
    const auto& p = paths::get();
    if (rebuild_only) {
      print_line(rebuild() + "\n");
      return 0;
    }
    set_token(load_token());
    auto server = http::make_server();
    mount(*server);
    // Binding apart from listening lets a taken port be reported before the ready line is printed.
    if (!server->bind_to_port("127.0.0.1", p.RECEIVER_PORT)) {
      std::fprintf(stderr, "can't listen on 127.0.0.1:%d (is another receiver running?)\n", p.RECEIVER_PORT);
      return 1;
    }
    print_line(fmt::format("VRK sync receiver on http://127.0.0.1:{}/  (token in {})\n", p.RECEIVER_PORT,
                           files::utf8(std::filesystem::absolute(p.TOKEN_FILE))));
    std::signal(SIGINT, on_interrupt);
    std::atomic<bool> done{false};
    // A signal handler may only set a flag; this thread turns it into a server stop.
    std::thread watch([&] {
      while (!done.load() && !g_interrupted.load()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (g_interrupted.load()) server->stop();
    });
    const bool served = server->listen_after_bind();
    // Ends the watch thread when no signal came. It must be joined before `done` and `server` go
    // out of scope, as it holds references to both.
    done.store(true);
    watch.join();
    // An interrupt is a normal way to stop, so it gives 0 whatever listen_after_bind returned.
    return g_interrupted.load() || served ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

}  // namespace quenlow::receiver
