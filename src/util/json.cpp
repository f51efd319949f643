#include "util/json.h"

namespace quenlow::json {

namespace {

constexpr int kCompact = -1;
constexpr char kIndentChar = ' ';
constexpr bool kEscapeNonAscii = true;

// The compact text with a space after every separator outside strings. With non-ASCII escaped
// the text is plain ASCII, and inside a string only `\"` and `\\` need care.
std::string spread(const std::string& compact_text) {
  size_t separators = 0;
  for (char c : compact_text) separators += (c == ',' || c == ':');
  std::string out;
  out.reserve(compact_text.size() + separators);
  bool in_string = false;
  for (size_t i = 0; i < compact_text.size(); ++i) {
    const char c = compact_text[i];
    out += c;
    if (in_string) {
      if (c == '\\') {
        out += compact_text[++i];
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == ',' || c == ':') {
      out += ' ';
    }
  }
  return out;
}

}  // namespace

std::string compact(const Json& value) { return value.dump(kCompact, kIndentChar, kEscapeNonAscii); }

void append_compact(const Json& value, std::string& out) {
  // One serializer straight into `out`: dump() would build a fresh string and adapter per call.
  nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char, std::string>(out), kIndentChar,
                                            nlohmann::detail::error_handler_t::strict);
  writer.dump(value, false, kEscapeNonAscii, 0);
}

// One pass of the library's compact writer, then the spaces: a value-by-value walk costs several
// times more on a large batch, and this is the sync log's line for every batch.
std::string spaced(const Json& value) { return spread(compact(value)); }

std::string pretty(const Json& value) { return value.dump(2, kIndentChar, kEscapeNonAscii); }

const Json& field(const Json& obj, const char* key) {
  static const Json null_value;
  if (!obj.is_object()) return null_value;
  auto it = obj.find(key);
  return it == obj.end() ? null_value : *it;
}

Json parse(std::string_view text) { return Json::parse(text.begin(), text.end()); }

Json try_parse(std::string_view text) {
  return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

bool truthy(const Json& v) {
  switch (v.type()) {
    case Json::value_t::boolean: return v.get<bool>();
    case Json::value_t::number_integer: return v.get<int64_t>() != 0;
    case Json::value_t::number_unsigned: return v.get<uint64_t>() != 0;
    case Json::value_t::number_float: return v.get<double>() != 0.0;
    case Json::value_t::string: return !v.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object: return !v.empty();
    default: return false;
  }
}

}  // namespace quenlow::json

// The one place the JSON type's members are compiled (util/json.h declares them extern).
template class nlohmann::basic_json<nlohmann::ordered_map>;
