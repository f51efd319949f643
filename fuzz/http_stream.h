// Feeds raw request bytes through httplib's own request parsing, routing and reply writing, as one
// connection, without a socket: the server's protected per-request step reads from memory.
#pragma once

#include <fcntl.h>
#include <httplib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "util/http_server.h"

namespace quenlow::fuzz {

class MemoryStream : public httplib::Stream {
 public:
  explicit MemoryStream(std::string_view in) : in_(in) {}

  bool is_readable() const override { return true; }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, in_.size() - at_);
    std::memcpy(ptr, in_.data() + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    out_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 50000;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 8271;
  }
  socket_t socket() const override { return INVALID_SOCKET; }

  bool drained() const { return at_ >= in_.size(); }
  const std::string& written() const { return out_; }

 private:
  std::string_view in_;
  size_t at_ = 0;
  std::string out_;
};

// A server whose connection step can be called on a memory stream. Mirrors the limits of
// http::make_server that matter to reading requests (body size, requests per connection); the socket and
// thread settings have no part here.
class StreamServer : public httplib::Server {
 public:
  StreamServer() {
    set_payload_max_length(http::MAX_BODY_BYTES);
    set_keep_alive_max_count(http::KEEP_ALIVE_MAX_REQUESTS);
    // httplib stops writing a body from a content provider once the listening socket is gone (a
    // server shutting down); this server never listens, so it holds a stand-in descriptor.
    svr_sock_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }

  // Runs the requests of one connection in order, as a kept-alive connection would, until the bytes
  // run out, a request fails to parse or the server closes the connection. Gives the bytes written.
  std::string serve(std::string_view bytes, int max_requests = 16) {
    MemoryStream stream(bytes);
    bool closed = false;
    for (int i = 0; i < max_requests && !closed && !stream.drained(); ++i) {
      const bool last = i + 1 == max_requests;
      if (!process_request(stream, last, closed, [](httplib::Request& req) {
            req.remote_addr = "127.0.0.1";
            req.remote_port = 50000;
            req.local_addr = "127.0.0.1";
            req.local_port = 8271;
          }))
        break;
    }
    return stream.written();
  }
};

}  // namespace quenlow::fuzz
