// The connection half of the HTTP client on Linux: cpp-httplib with OpenSSL and the system certificates.
#include <fmt/format.h>
#include <httplib.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <map>
#include <mutex>

#include "platform/system.h"
#include "util/files.h"
#include "util/http_client.h"

namespace quenlow::http_client {

namespace {

// The certificates of a PEM bundle, read once per process: parsing the system bundle costs far more than
// a request, and every new connection needs a store.
const std::vector<X509*>& bundle(const std::string& file) {
  static std::mutex mutex;
  // Guarded by mutex. Never destroyed: a connection may still use it while the process exits.
  static auto* cache = new std::map<std::string, std::vector<X509*>>();
  std::lock_guard lock(mutex);
  auto it = cache->find(file);
  if (it != cache->end()) return it->second;
  std::vector<X509*> certs;
  if (BIO* bio = BIO_new_file(file.c_str(), "r")) {
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) certs.push_back(cert);
    ERR_clear_error();  // the end of the file reads as an error
    BIO_free(bio);
  }
  return cache->emplace(file, std::move(certs)).first->second;
}

std::string default_cert_dir() {
  if (auto dir = platform::env(X509_get_default_cert_dir_env()); dir && !dir->empty()) return *dir;
  return X509_get_default_cert_dir();
}

// A fresh store for one connection: the system bundle plus an optional extra bundle. The SSL context
// takes ownership; the hashed system folder is added by the client itself.
X509_STORE* make_store(const std::filesystem::path& extra) {
  std::string system_file = X509_get_default_cert_file();
  if (auto file = platform::env(X509_get_default_cert_file_env()); file && !file->empty()) system_file = *file;
  const auto& system = bundle(system_file);
  const auto* added = extra.empty() ? nullptr : &bundle(files::utf8(extra));
  if (added && added->empty())
    throw NetworkError(fmt::format("can't read a certificate from the CA file {}", files::utf8(extra)));
  X509_STORE* store = X509_STORE_new();
  if (!store) throw NetworkError("can't make a certificate store");
  for (X509* cert : system) X509_STORE_add_cert(store, cert);
  if (added)
    for (X509* cert : *added) X509_STORE_add_cert(store, cert);
  return store;
}

}  // namespace

struct Connection::Impl {
  Url url;
  Options options;
  std::unique_ptr<httplib::Client> client;  // null until the first request, and after close()

  httplib::Client& open() {
    if (client) return *client;
    auto c = std::make_unique<httplib::Client>(url.origin());
    const auto ms = options.timeout.count();
    c->set_connection_timeout(ms / 1000, (ms % 1000) * 1000);
    c->set_read_timeout(ms / 1000, (ms % 1000) * 1000);
    c->set_write_timeout(ms / 1000, (ms % 1000) * 1000);
    c->set_keep_alive(true);
    c->set_follow_location(false);
    if (url.scheme == "https") {
      c->enable_server_certificate_verification(true);
      std::filesystem::path extra = options.extra_ca_file;
      if (extra.empty())
        if (auto env = platform::env("HL_CATALOG_CA_FILE"); env && !env->empty()) extra = files::from_utf8(*env);
      c->set_ca_cert_store(make_store(extra));
      // Naming the folder keeps the client from loading the whole system bundle again for each connection.
      c->set_ca_cert_path("", default_cert_dir());
    }
    client = std::move(c);
    return *client;
  }
};

Connection::Connection(const Url& origin, Options options)
    : origin_(origin.origin()), impl_(std::make_unique<Impl>(Impl{origin, std::move(options), nullptr})) {}

Connection::~Connection() = default;

void Connection::close() { impl_->client.reset(); }

Response Connection::get(const std::string& target, const Headers& headers) {
  httplib::Client& client = impl_->open();
  httplib::Headers h;
  for (const auto& [k, v] : headers) h.emplace(k, v);
  std::string body;
  bool too_big = false;
  const size_t limit = impl_->options.max_body_bytes;
  auto result = client.Get(target, h, [&](const char* data, size_t length) {
    if (body.size() + length > limit) {
      too_big = true;
      return false;
    }
    body.append(data, length);
    return true;
  });
  if (!result) {
    const auto err = result.error();
    std::string why = too_big ? fmt::format("reply larger than {} bytes", limit) : httplib::to_string(err);
    if (err == httplib::Error::SSLServerVerification)
      why = fmt::format("{} (verify result {})", why, client.get_openssl_verify_result());
    close();
    throw NetworkError(why);
  }
  return Response{result->status, std::move(body)};
}

Response Connection::post_json(const std::string& target, const Headers& headers, const std::string& body) {
  httplib::Client& client = impl_->open();
  httplib::Headers h;
  for (const auto& [k, v] : headers) h.emplace(k, v);
  auto result = client.Post(target, h, body, "application/json");
  if (!result) {
    const auto err = result.error();
    close();
    throw NetworkError(httplib::to_string(err));
  }
  if (result->body.size() > impl_->options.max_body_bytes) {
    close();
    throw NetworkError(fmt::format("reply larger than {} bytes", impl_->options.max_body_bytes));
  }
  return Response{result->status, std::move(result->body)};
}

}  // namespace quenlow::http_client
