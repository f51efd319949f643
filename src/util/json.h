// The project's one JSON type and the writers for the byte-exact file formats.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// The JSON type's members are compiled once, in json.cpp, not again in every file that uses them.
extern template class nlohmann::basic_json<nlohmann::ordered_map>;

namespace quenlow {

// Member order is part of the stored formats (state.json, the sync log, settings.json),
// so every JSON value in the program keeps insertion order.
using Json = nlohmann::ordered_json;

namespace json {

// Compact: no spaces after separators, non-ASCII escaped as \uXXXX. Used by state.json and API replies.
std::string compact(const Json& value);

// Appends compact(value) to `out`.
void append_compact(const Json& value, std::string& out);

// One line with ", " and ": " separators, non-ASCII escaped. Used by the sync log.
std::string spaced(const Json& value);

// Indented by two spaces, non-ASCII escaped. Used by settings.json.
std::string pretty(const Json& value);

// A member of an object, or a null value when `obj` is no object or has no such member.
const Json& field(const Json& obj, const char* key);

// Parses text; throws nlohmann::json::parse_error on bad input.
Json parse(std::string_view text);

// Parses text; gives a discarded value (is_discarded()) on bad input instead of throwing.
Json try_parse(std::string_view text);

// An empty object with room for `members` members: a row built member by member doesn't regrow (and
// regrowing copies every key, which can't be moved out of the object's storage).
Json object_with_room(size_t members);

// Appends a member to an object, without the object's walk over its members for an existing key: for
// rows built from distinct, fixed keys. A key already there would be stored twice.
template <typename Value>
void append_member(Json& object, std::string key, Value&& value) {
  object.get_ref<Json::object_t&>().emplace_back(std::move(key), std::forward<Value>(value));
}

// Truth as the mod and the pages mean it: false, 0, "", [], {} and null are false; anything else true.
bool truthy(const Json& value);

}  // namespace json
}  // namespace quenlow
