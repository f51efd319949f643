/*
 * Turns an address string into a Url the client is willing to connect to, or throws AddressError.
 * parse_url cuts the string at "://", then at the first "/", "?" or "#", then splits the host from
 * the port. Its last check asks is_loopback_host whether plain http may be used with that host.
 * Url::origin joins scheme, host and port again, without the target.
 */
#include "util/http_client.h"

#include "util/text.h"

#include <fmt/format.h>

#include <cctype>
#include <charconv>

namespace quenlow::http_client {

using text::lower;

namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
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
  // With "<=", a trailing dot yields an empty last part, which all_digits refuses: "127.0.0.1."
  // fails instead of counting as four parts.
  while (pos <= h.size()) {
    const size_t dot = h.find('.', pos);
    const std::string_view part =
        std::string_view(h).substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
    // Three digits can't overflow an int, so the from_chars call below needs no error check.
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
    // "[::1]:8080" leaves the host "::1" and the port text "8080".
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
    // from_chars stops at the first character that is no digit, so `end` must be the end of the
    // text: "80x" reads as 80 but is refused.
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
  // Unsigned, so that bytes from 0x80 up are valid for isalnum and print as two hex digits: a
  // UTF-8 "é" becomes "%C3%A9".
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
      out += static_cast<char>(c);
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

}  // namespace quenlow::http_client
