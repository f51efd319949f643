// A stand-in for the maker's web service on 127.0.0.1: the pairing calls (start, claim, poll) the app makes
// to connect a PC to a web account, and an approval page. Used by the tests and by quenlow-web-service for
// `make run`. It approves a pairing after a number of polls, or when its approval page is opened and
// confirmed, or when the test says so.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"

namespace quenlow::tools {

class WebService {
 public:
  struct Options {
    int port = 0;                       // 0: any free port
    std::optional<int64_t> interval;    // sent as `interval` when set
    std::optional<int64_t> expires_in;  // sent as `expires_in` when set
    int approve_after_polls = -1;       // approve on this poll of a pairing (1: the first); -1: never by itself
    std::string sync_url = "https://sync.example.net/v1/ingest";
    std::string token_prefix = "tsy_";
  };

  explicit WebService(Options options);
  ~WebService();
  WebService(const WebService&) = delete;
  WebService& operator=(const WebService&) = delete;

  int port() const;
  std::string base_url() const;  // "http://127.0.0.1:<port>"

  // One line per call, in order: "<path> <body as compact JSON>".
  std::vector<std::string> calls() const;
  size_t count(const std::string& path) const;

  // The reply to the next calls of `path` (status and body text) instead of the normal one; `times` -1: all.
  void set_reply(const std::string& path, int status, std::string body, int times = -1);
  // Approves the pairing of `secret` (every pairing when empty) at its next poll.
  void approve(const std::string& secret = {});
  // Polls wait until release(); waiting() tells how many are waiting.
  void hold_polls();
  void release_polls();
  size_t waiting_polls() const;
  // Stops serving (connections are refused) and starts again on the same port.
  void stop();
  void restart();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quenlow::tools
