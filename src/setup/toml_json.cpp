// The only file that includes the TOML parser: it is a large header.
#include "setup/toml_json.h"

#include <fmt/format.h>

#include <sstream>
#include <toml++/toml.h>

namespace quenlow::setup {

namespace {

// JSON has no date or time type, so these values are kept as the text the TOML library prints for
// them, such as "07:32:00".
template <typename T>
std::string as_text(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Recurses through tables and arrays. Each `as_…` call gives null for a node of another kind, so
// the first match decides.
Json convert(const toml::node& node) {
  if (const auto* table = node.as_table()) {
    Json out = Json::object();
    for (const auto& [key, value] : *table) out[std::string(key.str())] = convert(value);
    return out;
  }
  if (const auto* array = node.as_array()) {
    Json out = Json::array();
    for (const auto& value : *array) out.push_back(convert(value));
    return out;
  }
  if (const auto* v = node.as_string()) return v->get();
  if (const auto* v = node.as_boolean()) return v->get();
  if (const auto* v = node.as_integer()) return v->get();
  if (const auto* v = node.as_floating_point()) return v->get();
  if (const auto* v = node.as_date()) return as_text(v->get());
  if (const auto* v = node.as_time()) return as_text(v->get());
  if (const auto* v = node.as_date_time()) return as_text(v->get());
  return nullptr;
}

}  // namespace

// Empty text parses to an empty object, not to a failure. `error` may be null and is written only
// when parsing fails.
std::optional<Json> parse_toml(std::string_view text, std::string* error) {
  try {
    const toml::table table = toml::parse(text);
    // The result is a full copy, so it stays valid after `table` is gone.
    return convert(table);
  } catch (const toml::parse_error& e) {
    if (error) {
      const auto& where = e.source().begin;
      *error = fmt::format("{} at line {}, column {}", e.description(), where.line, where.column);
    }
    return std::nullopt;
  }
}

}  // namespace quenlow::setup
