/*
 * Runs a small web server on its own thread so that a caller can steer what its downloads get
 * back. Each GET goes through Impl::handle, which counts it, parks it while its path is held,
 * picks up a fault or version text under the mutex, and then answers from the fault, the version
 * text or a file on disk. The control methods change the same mutex-guarded state from the
 * caller's threads, so they act on requests that arrive or wake afterwards. The constructor
 * returns once the server is running; the destructor wakes parked requests before it stops the
 * server, so no handler is left waiting.
 */
#include "lib/data_site.h"

#include <fmt/format.h>
#include <httplib.h>
// The HTTPS side of the test site needs OpenSSL, which the Windows build goes without (it speaks
// HTTPS through the system's own client); there the site serves plain HTTP only.
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#endif

#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "util/files.h"
#include "util/http_server.h"

namespace quenlow::tools {

namespace fs = std::filesystem;

namespace {

#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
// The certificate is both issuer and subject here because it signs itself. The "hash" value for
// the key identifier is computed from the subject's public key, so the key must be set on `cert`
// before this is called. X509_add_ext stores a copy, which is why `ext` is freed here.
void add_extension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("can't make a certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Renders into memory first, so the file is written only once the whole PEM text exists. `writer`
// must return 1 on success, as the PEM_write_bio functions do.
void write_pem(const fs::path& path, const std::function<int(BIO*)>& writer) {
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio || writer(bio) != 1) {
    BIO_free(bio);
    throw std::runtime_error("can't write PEM");
  }
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  // `data` points into the BIO's own buffer, so the text has to be copied out before the BIO is
  // freed.
  std::string text(data, static_cast<size_t>(size));
  BIO_free(bio);
  files::write_atomic(path, text);
}
#endif

bool safe_path(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  size_t pos = 1;
  while (pos <= path.size()) {
    const size_t slash = path.find('/', pos);
    const std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (part == ".." || part == "." || part.find('\\') != std::string::npos) return false;
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  return true;
}

// Sent with status 200 by FaultKind::html, so a client that looks at the status alone takes this
// page for the data it asked for.
constexpr const char* HTML_PAGE =
    "<!DOCTYPE html><html><head><title>502 Bad Gateway</title></head>"
    "<body><h1>Bad Gateway</h1><p>The site is busy. Try again later.</p></body></html>";

}  // namespace

#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
// Works in a fixed order: public key and names first, then the extensions that read them, and the
// signature last because it covers everything before it. Files are written only after signing has
// worked.
TestCertificate make_test_certificate(const fs::path& dir) {
  fs::create_directories(dir);
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("can't make a key");
  X509* cert = X509_new();
  try {
    // The version field counts from zero, so 2 means X.509 version 3, the one that allows
    // extensions.
    X509_set_version(cert, 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // With the top bit cleared (0xFF becomes 0x7F) the serial stays below 2^63 and needs no
    // leading zero byte in its DER form.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    // Starts an hour back, so that a clock slightly behind this one doesn't find the certificate
    // not valid yet.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 30L * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Quenlow test site"),
                               -1, -1, 0);
    X509_set_issuer_name(cert, name);
    // CA:TRUE together with keyCertSign lets a client load this one file as its trust root, while
    // digitalSignature and serverAuth let the server present the same certificate.
    add_extension(cert, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
    add_extension(cert, NID_ext_key_usage, "serverAuth");
    add_extension(cert, NID_subject_key_identifier, "hash");
    add_extension(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost,IP:::1");
    if (X509_sign(cert, key, EVP_sha256()) == 0) throw std::runtime_error("can't sign the certificate");

    TestCertificate out{dir / "site-cert.pem", dir / "site-key.pem"};
    write_pem(out.cert_file, [&](BIO* bio) { return PEM_write_bio_X509(bio, cert); });
    write_pem(out.key_file, [&](BIO* bio) {
      return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    });
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
  } catch (...) {
    X509_free(cert);
    EVP_PKEY_free(key);
    throw;
  }
}

#else
// Same signature as the OpenSSL variant, so callers build either way; https_available() tells
// beforehand whether the call can work.
TestCertificate make_test_certificate(const fs::path&) {
  throw std::runtime_error("this build has no OpenSSL to make a test certificate");
}
#endif

bool DataSite::https_available() {
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
  return true;
#else
  return false;
#endif
}

// Shared by the serving threads and the callers' threads. Options, certificate and port are set
// before the serving thread starts and stay unchanged, so they are read without the mutex.
struct DataSite::Impl {
  Options options;
  fs::path temp_dir;  // made here for the certificate; removed at the end
  TestCertificate cert;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mutex;
  // One condition variable serves held paths, slow answers and shutdown alike, so each wait has
  // its own predicate and wakers use notify_all().
  std::condition_variable cv;
  std::map<std::string, size_t> counts;  // guarded by mutex
  size_t total = 0;                      // guarded by mutex
  std::map<std::string, Fault> faults;   // guarded by mutex
  std::optional<std::string> version;    // guarded by mutex
  std::set<std::string> held;            // guarded by mutex
  std::map<std::string, size_t> waiting; // guarded by mutex
  bool stopping = false;                 // guarded by mutex

  void handle(const httplib::Request& req, httplib::Response& res) {
    const std::string path = req.path;
    std::optional<Fault> fault;
    std::optional<std::string> version_override;
    {
      std::unique_lock lock(mutex);
      // Counted before any waiting, so requests() already includes a request that is still held.
      ++counts[path];
      ++total;
      if (held.count(path)) {
        ++waiting[path];
        cv.wait(lock, [&] { return stopping || !held.count(path); });
        --waiting[path];
      }
      // Looked up after the hold, so a fault set while a request is parked still hits it on
      // release.
      if (auto it = faults.find(path); it != faults.end()) {
        // Copied first, since the entry may be erased on the next line. With times 2 the first hit
        // leaves 1 and the second removes the entry; -1 never enters the countdown.
        fault = it->second;
        if (it->second.times > 0 && --it->second.times == 0) faults.erase(it);
      }
      // Read before the slow delay, so a set_version() call during that delay doesn't change this
      // answer.
      if (path == "/version.txt") version_override = version;
      if (fault && fault->kind == FaultKind::slow)
        cv.wait_for(lock, fault->delay, [&] { return stopping; });
    }
    // The mutex is free again from here on. A slow fault has done its waiting by now and falls
    // through to the normal answer.
    if (fault) {
      switch (fault->kind) {
        case FaultKind::not_found:
          res.status = 404;
          res.set_content("not found", "text/plain");
          return;
        case FaultKind::server_error:
          res.status = 500;
          res.set_content("server error", "text/plain");
          return;
        case FaultKind::html:
          res.status = 200;
          res.set_content(HTML_PAGE, "text/html");
          return;
        case FaultKind::drop:
          res.status = 200;
          // Promise a body, then give up: the server closes the connection mid-reply.
          res.set_content_provider(
              1024, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
          return;
        case FaultKind::slow:
          break;
      }
    }
    // Comes after the faults, so a fault set on /version.txt wins over the version text.
    if (version_override) {
      res.set_content(*version_override, "text/plain");
      return;
    }
    if (!safe_path(path)) {
      res.status = 400;
      return;
    }
    const fs::path file = options.root / files::from_utf8(path.substr(1));
    std::error_code ec;
    // The error_code overload reports a missing file as false instead of throwing, so it ends in
    // the 404 below.
    auto body = fs::is_regular_file(file, ec) ? files::read(file) : std::nullopt;
    if (!body) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    res.set_content(std::move(*body), file.extension() == ".json" ? "application/json" : "text/plain");
  }
};

DataSite::DataSite(Options options) : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.options = std::move(options);
  if (s.options.https) {
    fs::path dir = s.options.cert_dir;
    if (dir.empty()) {
      std::random_device rd;
      // temp_dir is set only for a folder made here, which keeps the destructor from deleting a
      // cert_dir the caller chose.
      dir = s.temp_dir = fs::temp_directory_path() / fmt::format("quenlow-site-{}", rd());
    }
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    s.cert = make_test_certificate(dir);
    auto ssl = std::make_unique<httplib::SSLServer>(files::utf8(s.cert.cert_file).c_str(),
                                                    files::utf8(s.cert.key_file).c_str());
    // SSLServer reports a certificate or key it couldn't load through is_valid(), not by throwing.
    if (!ssl->is_valid()) throw std::runtime_error("the test site's TLS set-up failed");
    s.server = std::move(ssl);
#else
    throw std::runtime_error("this build's test site serves plain HTTP only");
#endif
  } else {
    s.server = std::make_unique<httplib::Server>();
  }
  // Twelve downloaders each keep a connection open: never run out of serving threads.
  s.server->new_task_queue = [] { return new http::ElasticTaskQueue(); };
  // httplib closes a kept-alive connection after a set number of requests; this puts that limit
  // out of reach of ordinary runs.
  s.server->set_keep_alive_max_count(1000000);
  s.server->set_keep_alive_timeout(2);
  // The handler keeps a reference to Impl, which lives on the heap and outlasts the server and its
  // thread.
  s.server->Get(".*", [&s](const httplib::Request& req, httplib::Response& res) { s.handle(req, res); });
  // Binding is done here rather than on the thread, so a port in use is thrown to the caller and
  // port() is known before serving starts.
  if (s.options.port) {
    if (!s.server->bind_to_port("127.0.0.1", s.options.port))
      throw std::runtime_error(fmt::format("can't listen on 127.0.0.1:{}", s.options.port));
    s.port = s.options.port;
  } else {
    s.port = s.server->bind_to_any_port("127.0.0.1");
    if (s.port <= 0) throw std::runtime_error("can't listen on 127.0.0.1");
  }
  s.thread = std::thread([&s] { s.server->listen_after_bind(); });
  // stop() does nothing to a server that isn't running yet, so don't hand out one that could miss it.
  while (!s.server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

DataSite::~DataSite() {
  Impl& s = *impl_;
  {
    std::lock_guard lock(s.mutex);
    // Set under the mutex, so a handler between checking its predicate and going to sleep can't
    // miss the wake-up.
    s.stopping = true;
  }
  s.cv.notify_all();
  s.server->stop();
  if (s.thread.joinable()) s.thread.join();
  s.server.reset();
  if (!s.temp_dir.empty()) {
    // With an error_code a failed removal is ignored; an exception leaving a destructor would end
    // the program.
    std::error_code ec;
    fs::remove_all(s.temp_dir, ec);
  }
}

int DataSite::port() const { return impl_->port; }

std::string DataSite::base_url() const {
  return fmt::format("{}://127.0.0.1:{}", impl_->options.https ? "https" : "http", impl_->port);
}

fs::path DataSite::ca_file() const { return impl_->options.https ? impl_->cert.cert_file : fs::path(); }

size_t DataSite::requests(const std::string& path) const {
  // Uses find() so that asking about an unknown path gives 0 without adding an entry.
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->counts.find(path);
  return it == impl_->counts.end() ? 0 : it->second;
}

size_t DataSite::total_requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->total;
}

void DataSite::reset_counts() {
  std::lock_guard lock(impl_->mutex);
  // Leaves holds, faults and the numbers in `waiting` alone.
  impl_->counts.clear();
  impl_->total = 0;
}

void DataSite::set_fault(const std::string& path, Fault fault) {
  std::lock_guard lock(impl_->mutex);
  // Replaces an earlier fault on the path, including what was left of its count.
  impl_->faults[path] = fault;
}

void DataSite::clear_faults() {
  std::lock_guard lock(impl_->mutex);
  impl_->faults.clear();
}

void DataSite::set_version(std::optional<std::string> version) {
  std::lock_guard lock(impl_->mutex);
  impl_->version = std::move(version);
}

void DataSite::hold(const std::string& path) {
  std::lock_guard lock(impl_->mutex);
  // Holds don't add up: one release() undoes any number of them. Requests already past the check
  // in handle() aren't stopped.
  impl_->held.insert(path);
}

void DataSite::release(const std::string& path) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->held.erase(path);
  }
  // Wakes every waiter; those whose path is still held check again and go back to sleep.
  impl_->cv.notify_all();
}

size_t DataSite::waiting(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->waiting.find(path);
  return it == impl_->waiting.end() ? 0 : it->second;
}

}  // namespace quenlow::tools
