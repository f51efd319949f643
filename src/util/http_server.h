// Shared pieces of the two local HTTP servers (receiver and dashboard).
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "util/json.h"

namespace quenlow::http {

// A task queue for httplib that never starves: an idle keep-alive connection holds a worker,
// so when no worker is free a new one is started (up to `max_threads`), and workers above
// `min_threads` end after a while without work.
class ElasticTaskQueue : public httplib::TaskQueue {
 public:
  explicit ElasticTaskQueue(size_t min_threads = 4, size_t max_threads = 1024);
  ~ElasticTaskQueue() override;

  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

 private:
  void worker();

  const size_t min_threads_;
  const size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::condition_variable done_cv_;
  std::deque<std::function<void()>> tasks_;  // guarded by mutex_
  size_t threads_ = 0;                       // guarded by mutex_
  size_t idle_ = 0;                          // guarded by mutex_
  bool stopping_ = false;                    // guarded by mutex_
};

// Largest request body either server reads.
inline constexpr size_t MAX_BODY_BYTES = 64u * 1024 * 1024;

// Requests one kept-alive connection may carry. httplib's default of 5 makes a polling page or a
// benchmark client reconnect every fifth request.
inline constexpr size_t KEEP_ALIVE_MAX_REQUESTS = 100000;

// A server with the elastic task queue and the usual limits. Its sockets send at once (TCP_NODELAY):
// a reply goes out as a head and a body write, and with Nagle's algorithm the body of a small reply
// waits for the client's delayed ACK of the head (40 ms on Linux) on a kept-alive connection.
// The listening socket carries the option and accepted sockets inherit it, on Linux and on Windows.
// Its port is never shared with another listener (a second copy of a server fails to bind), and its
// listen queue holds a burst of new connections (see platform::deepen_listen_queue).
class Server : public httplib::Server {
 public:
  Server();
  // httplib's, then the deeper listen queue. They hide httplib's own on purpose.
  bool bind_to_port(const std::string& host, int port, int socket_flags = 0);
  int bind_to_any_port(const std::string& host, int socket_flags = 0);

 private:
  void deepen_queue();
  // The listening socket, set while binding (httplib keeps its own private).
  std::shared_ptr<std::atomic<long long>> listening_ = std::make_shared<std::atomic<long long>>(-1);
};

std::unique_ptr<Server> make_server();

// Reply bodies of this size or less are sent as they are: compressing them costs more than it saves.
inline constexpr size_t COMPRESS_MIN_BYTES = 1024;

enum class Encoding { identity, gzip, br };

// The encoding to send to a client with this Accept-Encoding: br when offered (and this build can
// write it), else gzip, else identity. A coding with q=0 counts as refused.
Encoding pick_encoding(std::string_view accept_encoding);

// "br", "gzip", or "" for identity.
const char* encoding_name(Encoding e);

// Whether replies of this content type are worth compressing (text, JSON, JavaScript, SVG).
bool compressible(std::string_view content_type);

// A reply body and its compressed forms, each made once, on first demand, and kept: a cached body
// shared between requests is compressed once, not per request. Safe to share between threads.
class Body {
 public:
  explicit Body(std::string text) : text_(std::move(text)) {}
  Body(const Body&) = delete;
  Body& operator=(const Body&) = delete;

  const std::string& text() const { return text_; }
  // The bytes to send in encoding `e`; the plain text when `e` is identity or compressing fails.
  const std::string& bytes(Encoding e) const;

 private:
  struct Form {
    std::once_flag once;
    std::optional<std::string> bytes;
  };
  const std::string text_;
  mutable Form gzip_, br_;
};

// Sends a body. Compressible types above COMPRESS_MIN_BYTES go out in the encoding the request
// accepts; everything else as it is. httplib's own compressor (Brotli at its slowest setting, and
// even on tiny replies) never runs on what goes out through here.
void send(const httplib::Request& req, httplib::Response& res, std::shared_ptr<const Body> body,
          const std::string& content_type);
void send(const httplib::Request& req, httplib::Response& res, std::string body, const std::string& content_type);

// Sets a JSON body: compact, non-ASCII escaped, "application/json", never compressed (these are
// the small replies of the receiver).
void reply_json(httplib::Response& res, int status, const Json& body);

// The content provider's step for a body held in memory: writes bytes [offset, offset + length) of
// `bytes`, as far as they exist. httplib (0.11) takes a Range header's end as sent, past the end of
// the body too; nothing beyond the body is ever read: the write stops there and gives false, which
// ends the connection with the reply cut short.
bool write_slice(httplib::DataSink& sink, std::string_view bytes, size_t offset, size_t length);

}  // namespace quenlow::http
