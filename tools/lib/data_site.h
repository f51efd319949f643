// A stand-in for the fan data site: serves a folder in the site's layout on 127.0.0.1 over HTTP or HTTPS,
// counts requests per path and injects faults per path. Used by the tests, the bench and quenlow-data-site.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quenlow::tools {

// A self-signed certificate for 127.0.0.1 and localhost, made with OpenSSL in `dir`.
struct TestCertificate {
  std::filesystem::path cert_file;  // PEM; also the CA file a client trusts
  std::filesystem::path key_file;   // PEM
};
TestCertificate make_test_certificate(const std::filesystem::path& dir);

enum class FaultKind {
  not_found,     // 404
  server_error,  // 500
  slow,          // answers normally after `delay`
  html,          // status 200 with an HTML error page
  drop,          // sends the headers, then closes the connection without the body
};

struct Fault {
  FaultKind kind = FaultKind::server_error;
  int times = -1;  // how many requests it hits; -1: every one
  std::chrono::milliseconds delay{0};
};

class DataSite {
 public:
  struct Options {
    std::filesystem::path root;  // root/version.txt, root/<category>/summary.json, ...
    bool https = false;
    int port = 0;                // 0: any free port
    std::filesystem::path cert_dir;  // https: where the certificate goes; empty: a fresh temporary folder
  };

  // False in builds without OpenSSL (Windows), where the site serves plain HTTP only.
  static bool https_available();

  explicit DataSite(Options options);
  ~DataSite();  // releases held requests and stops the server
  DataSite(const DataSite&) = delete;
  DataSite& operator=(const DataSite&) = delete;

  int port() const;
  std::string base_url() const;             // "http(s)://127.0.0.1:<port>"
  std::filesystem::path ca_file() const;    // https: the certificate to trust; else empty

  // Requests seen per path (without the query), and in all.
  size_t requests(const std::string& path) const;
  size_t total_requests() const;
  void reset_counts();

  void set_fault(const std::string& path, Fault fault);
  void clear_faults();

  // Answers /version.txt with this text instead of the file's.
  void set_version(std::optional<std::string> version);

  // Requests for `path` wait until release(); waiting() tells how many are waiting.
  void hold(const std::string& path);
  void release(const std::string& path);
  size_t waiting(const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quenlow::tools
