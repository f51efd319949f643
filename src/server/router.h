// The dashboard's routing: replies, the request as a handler sees it, and route tables walked in order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/snapshot.h"
#include "util/http_server.h"
#include "util/json.h"

namespace quenlow::server {

// One answer: status, body, content type and any extra headers.
struct Reply {
  int status = 200;
  std::string body;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  // A cached body shared between requests, sent instead of `body`: it is neither copied per request
  // nor compressed again (its compressed forms are kept with it).
  std::shared_ptr<const http::Body> shared;
};

// The reply forms.
Reply json_reply(const Json& value, int status = 200);
Reply plain_reply(std::string body, std::string content_type, int status = 200);
Reply picture_reply(std::string png);
Reply export_reply(std::string zip);
// {"error": text}
Reply error_reply(int status, std::string_view error);
Reply not_found();

// Query pairs, percent-decoded ("+" as a space), in the order sent.
std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query);

// A decimal whole number with optional sign and surrounding white space; throws std::invalid_argument.
int64_t parse_whole(std::string_view text);
// A decimal number (fractions allowed); throws std::invalid_argument.
double parse_decimal(std::string_view text);

// A request as its handler sees it.
struct Call {
  std::string path;                                         // as sent, not percent-decoded
  std::vector<std::pair<std::string, std::string>> params;  // the query
  std::vector<std::string> groups;                          // a pattern route's groups
  Json body = Json::object();                               // POST only
  bool catalog_route = false;                               // set by dispatch for a catalog row

  // The request's one snapshot, taken on first use; only catalog routes have one.
  const data::Snapshot& snap();

 private:
  std::optional<data::Snapshot> snapshot_;
 public:

  // The first value given for the key; an empty value counts as absent.
  std::optional<std::string> query(std::string_view key) const;
  std::string query_text(std::string_view key, std::string fallback = {}) const;
  // Whole-number values; a value that is not one throws (the route answers 500).
  std::optional<int64_t> query_whole(std::string_view key) const;
  int64_t query_whole(std::string_view key, int64_t fallback) const;
  std::optional<double> query_decimal(std::string_view key) const;
};

// A handler parses, calls, encodes. Nothing means "not mine": the walk goes on to the next row.
using Handler = std::function<std::optional<Reply>(Call&)>;
// Whether a row takes a path; fills the call's groups for pattern rows.
using Matcher = std::function<bool(const std::string& path, Call& call)>;

struct Route {
  Matcher matches;
  Handler handler;
  // A catalog route: without a downloaded catalog it answers 503 "catalog_missing"; with one, its
  // handler may take the request's snapshot (Call::snap).
  bool catalog = false;
};

// The dashboard's rows, GET and POST, in the order they are tried. Each API area adds its own.
struct RouteTable {
  std::vector<Route> get, post;
};

// Whether the data folder holds a downloaded catalog.
bool catalog_present();

Matcher exact(std::string path);
Matcher pattern(const std::string& regex);
Matcher prefix(std::string start);
Matcher any_path();

// Walks the table in order; the first row that answers wins, else 404 "not found".
Reply dispatch(const std::vector<Route>& table, Call& call);

}  // namespace quenlow::server
