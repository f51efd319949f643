/*
 * Picks the handler for a request and holds the tools handlers use: builders for replies, readers
 * for query values and matchers for paths. dispatch() walks a route table in order, lets each
 * matcher test the path, and returns the first reply a handler gives. The number readers of Call
 * throw on malformed text, and Call::snap() works only once dispatch() has marked the call as a
 * catalog one. Nothing here catches those exceptions, so they reach the caller of dispatch().
 */
#include "server/router.h"

#include <httplib.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "base/paths.h"
#include "util/text.h"

namespace quenlow::server {

namespace {

constexpr size_t kMaxPatternPath = 512;


}  // namespace

Reply json_reply(const Json& value, int status) {
  return Reply{status, json::compact(value), "application/json", {{"Cache-Control", "no-store"}}, nullptr};
}

Reply plain_reply(std::string body, std::string content_type, int status) {
  return Reply{status, std::move(body), std::move(content_type), {{"Cache-Control", "no-store"}}, nullptr};
}

Reply picture_reply(std::string png) {
  // Pictures may be cached for 604800 seconds, which is 7 days, so one that changes needs another
  // address to be seen at once.
  return Reply{200, std::move(png), "image/png", {{"Cache-Control", "max-age=604800"}}, nullptr};
}

Reply export_reply(std::string zip) {
  return Reply{200, std::move(zip), "application/zip",
               {{"Content-Disposition", "attachment; filename=\"hollin-backup.zip\""}},
               nullptr};
}

Reply error_reply(int status, std::string_view error) { return json_reply(Json{{"error", error}}, status); }

Reply not_found() { return error_reply(404, "not found"); }

// Keeps the order and any repeated keys. Empty pieces are skipped and a key without "=" gets an
// empty value: "a=1&&b" gives a with "1" and b with "".
std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t start = 0;
  while (start <= query.size()) {
    auto end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const auto pair = query.substr(start, end - start);
    if (!pair.empty()) {
      const auto eq = pair.find('=');
      const auto key = pair.substr(0, eq);
      const auto value = eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
      // Decoded only after splitting, so an encoded "&" or "=" stays part of its value: "a=x%26y"
      // gives "x&y". The true turns "+" into a space.
      out.emplace_back(httplib::detail::decode_url(std::string(key), true),
                       httplib::detail::decode_url(std::string(value), true));
    }
    start = end + 1;
  }
  return out;
}

int64_t parse_whole(std::string_view text) {
  auto digits = text::trim_view(text);
  const bool minus = !digits.empty() && digits[0] == '-';
  // One sign at most: from_chars takes none for an unsigned type, so "+-5" is refused.
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  // The negative side reaches one further: 9223372036854775808 is accepted only with a minus.
  const uint64_t limit = minus ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || magnitude > limit)
    throw std::invalid_argument("invalid whole number: '" + std::string(text) + "'");
  // Negated while unsigned, where wrapping is defined; negating the lowest int64_t as a signed
  // number would overflow.
  return minus ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

double parse_decimal(std::string_view text) {
  auto digits = text::trim_view(text);
  // std::from_chars doesn't accept a leading plus. It may also stop early, so the check on end
  // refuses text such as "1.5x".
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
    throw std::invalid_argument("invalid number: '" + std::string(text) + "'");
  return value;
}

std::optional<std::string> Call::query(std::string_view key) const {
  for (const auto& [k, v] : params)
    if (k == key && !v.empty()) return v;
  return std::nullopt;
}

std::string Call::query_text(std::string_view key, std::string fallback) const {
  auto value = query(key);
  return value ? *value : std::move(fallback);
}

std::optional<int64_t> Call::query_whole(std::string_view key) const {
  auto value = query(key);
  if (!value) return std::nullopt;
  return parse_whole(*value);
}

// The fallback stands in for a missing or blank value only; malformed text still throws.
int64_t Call::query_whole(std::string_view key, int64_t fallback) const {
  auto value = query_whole(key);
  return value ? *value : fallback;
}

std::optional<double> Call::query_decimal(std::string_view key) const {
  auto value = query(key);
  if (!value) return std::nullopt;
  return parse_decimal(*value);
}

Matcher exact(std::string path) {
  return [path = std::move(path)](const std::string& p, Call&) { return p == path; };
}

Matcher pattern(const std::string& regex) {
  // Compiled once, when the route is made, so an invalid pattern throws there and not during a
  // request.
  return [re = std::regex(regex)](const std::string& p, Call& call) {
    // The standard regex engine recurses per character; no route pattern matches a path this long anyway.
    if (p.size() > kMaxPatternPath) return false;
    std::smatch m;
    if (!std::regex_match(p, m, re)) return false;
    call.groups.clear();
    // Starts at 1 because m[0] is the whole path, so groups[0] is the first capture. A group that
    // took no part is stored as empty text, which keeps the later positions fixed.
    for (size_t i = 1; i < m.size(); ++i) call.groups.push_back(m[i].str());
    return true;
  };
}

Matcher prefix(std::string start) {
  return [start = std::move(start)](const std::string& p, Call&) { return p.starts_with(start); };
}

Matcher any_path() {
  return [](const std::string&, Call&) { return true; };
}

bool catalog_present() {
  std::error_code ec;
  // With the error code, a failed check counts as absent instead of throwing.
  return std::filesystem::exists(paths::get().CATALOG / "version.txt", ec);
}

const data::Snapshot& Call::snap() {
  if (!catalog_route) throw std::logic_error("no snapshot: " + path + " is not a catalog route");
  // Taken on first use and then kept, so everything one call reads comes from the same snapshot.
  if (!snapshot_) snapshot_ = data::take_snapshot();
  return *snapshot_;
}

Reply dispatch(const std::vector<Route>& table, Call& call) {
  for (const auto& route : table) {
    if (!route.matches(call.path, call)) continue;
    if (route.catalog) {
      // Ends the search: a missing catalog answers 503 even if a later route would match too.
      if (!catalog_present()) return error_reply(503, "catalog_missing");
      call.catalog_route = true;
    }
    // A handler may decline by giving nothing, and the search then goes on with the next matching
    // route. Table order therefore decides between overlapping routes.
    if (auto reply = route.handler(call)) return std::move(*reply);
  }
  return not_found();
}

}  // namespace quenlow::server
