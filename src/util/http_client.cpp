#include "util/http_client.h"

#include <fmt/format.h>
#include <httplib.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cctype>
#include <charconv>
#include <map>
#include <mutex>

#include "platform/system.h"
#include "util/files.h"

namespace quenlow::http_client {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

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

std::string Url::origin() const {
  const bool v6 = host.find(':') != std::string::npos;
  return fmt::format("{}://{}{}{}:{}", scheme, v6 ? "[" : "", host, v6 ? "]" : "", port);
}

bool is_loopback_host(std::string_view host) {
  const std::string h = lower(host);
  if (h == "localhost" || h == "::1") return true;
  // Dotted IPv4 in 127.0.0.0/8: four whole numbers up to 255, the first 127.
  int parts = 0;
  size_t pos = 0;
  int first = -1;
  while (pos <= h.size()) {
    const size_t dot = h.find('.', pos);
    const std::string_view part =
        std::string_view(h).substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
    if (!all_digits(part) || part.size() > 3) return false;
    int value = 0;
    std::from_chars(part.data(), part.data() + part.size(), value);
    if (value > 255) return false;
    if (parts == 0) first = value;
    ++parts;
    if (dot == std::string::npos) break;
    pos = dot + 1;
  }
  return parts == 4 && first == 127;
}

Url parse_url(std::string_view address) {
  const auto bad = [&](std::string_view why) {
    return AddressError(fmt::format("bad address \"{}\": {}", address, why));
  };
  Url url;
  const size_t sep = address.find("://");
  if (sep == std::string_view::npos) throw bad("it must start with https://");
  url.scheme = lower(address.substr(0, sep));
  if (url.scheme != "http" && url.scheme != "https") throw bad("only https:// is supported");
  std::string_view rest = address.substr(sep + 3);
  const size_t slash = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, slash);
  url.target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (url.target[0] != '/') url.target.insert(0, "/");
  if (url.target.find('#') != std::string::npos) throw bad("a fragment (#) is not allowed");
  for (char c : url.target)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) throw bad("spaces and control characters are not allowed");
  if (authority.find('@') != std::string_view::npos) throw bad("user names and passwords are not allowed");

  std::string_view port_text;
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) throw bad("unclosed [");
    url.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') throw bad("unexpected text after ]");
      port_text = after.substr(1);
    }
  } else {
    const size_t colon = authority.rfind(':');
    url.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port_text = authority.substr(colon + 1);
  }
  if (url.host.empty()) throw bad("no host");
  for (char c : url.host)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '_'))
      throw bad("the host has characters a host name can't have");
  url.port = url.scheme == "https" ? 443 : 80;
  if (!port_text.empty()) {
    int port = 0;
    const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    if (ec != std::errc() || end != port_text.data() + port_text.size() || port < 1 || port > 65535)
      throw bad("the port must be a number from 1 to 65535");
    url.port = port;
  }
  if (url.scheme == "http" && !is_loopback_host(url.host))
    throw bad("plain http:// is allowed only for 127.0.0.1, localhost or [::1]; use https://");
  return url;
}

std::string encode_query_value(std::string_view value) {
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
      out += static_cast<char>(c);
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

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

}  // namespace quenlow::http_client
