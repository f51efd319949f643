// A small HTTP(S) client: one keep-alive connection to one origin, GET and JSON POST with headers and
// time-outs.
// Linux: cpp-httplib with OpenSSL and the system certificate store. Windows: WinHTTP behind this header.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenlow::http_client {

// A transport failure: refused or dropped connection, time-out, bad certificate, oversized body.
class NetworkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An address the client refuses to use (not http(s), plain http to a host that is not this machine, ...).
class AddressError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// An absolute address split into the origin a connection is made to and the path with its query.
struct Url {
  std::string scheme;  // "http" or "https"
  std::string host;    // without brackets for IPv6
  int port = 0;
  std::string target;  // path and query, starting with "/"

  // "scheme://host:port", the key a connection is kept under.
  std::string origin() const;
};

// Parses an absolute http(s) address. Plain http is accepted only for loopback hosts
// (127.0.0.0/8, localhost, [::1]), so nothing leaves the machine unencrypted. Throws AddressError.
Url parse_url(std::string_view address);

// True for 127.0.0.0/8, "localhost" and "::1".
bool is_loopback_host(std::string_view host);

// Percent-encodes everything but unreserved characters (for query values).
std::string encode_query_value(std::string_view value);

struct Options {
  std::chrono::milliseconds timeout{60000};  // connect, read and write, each
  size_t max_body_bytes = 64u * 1024 * 1024;
  // An extra CA bundle trusted beside the system store. Empty: the file named by HL_CATALOG_CA_FILE, if any.
  std::filesystem::path extra_ca_file;
};

struct Response {
  int status = 0;
  std::string body;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// One keep-alive connection to one origin, made on the first request and again after a failure.
// Not thread-safe: one per worker thread.
class Connection {
 public:
  Connection(const Url& origin, Options options = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const std::string& origin() const { return origin_; }

  // GET `target` (path and query). Any status is a response; transport failures throw NetworkError.
  Response get(const std::string& target, const Headers& headers);

  // POST `body` as "application/json" to `target`. Any status is a response; transport failures throw
  // NetworkError.
  Response post_json(const std::string& target, const Headers& headers, const std::string& body);

  // Drops the connection; the next request opens a new one.
  void close();

 private:
  struct Impl;
  std::string origin_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quenlow::http_client
