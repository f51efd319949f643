#include "util/json.h"

namespace quenlow::json {

namespace {

constexpr int kCompact = -1;
constexpr char kIndentChar = ' ';
constexpr bool kEscapeNonAscii = true;

void write_spaced(const Json& v, std::string& out) {
  switch (v.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ", ";
        first = false;
        out += Json(it.key()).dump(kCompact, kIndentChar, kEscapeNonAscii);
        out += ": ";
        write_spaced(it.value(), out);
      }
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ", ";
        first = false;
        write_spaced(item, out);
      }
      out += ']';
      break;
    }
    default:
      out += v.dump(kCompact, kIndentChar, kEscapeNonAscii);
  }
}

}  // namespace

std::string compact(const Json& value) { return value.dump(kCompact, kIndentChar, kEscapeNonAscii); }

std::string spaced(const Json& value) {
  std::string out;
  write_spaced(value, out);
  return out;
}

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
