#include "util/json.h"

#include <fmt/format.h>

#include <cmath>

namespace quenlow::json {

namespace {

constexpr char kIndentChar = ' ';
constexpr bool kEscapeNonAscii = true;

// The library's writer for one value, appended to `out`: the reference for every odd case below.
void library_compact(const Json& value, std::string& out) {
  nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char, std::string>(out), kIndentChar,
                                            nlohmann::detail::error_handler_t::strict);
  writer.dump(value, false, kEscapeNonAscii, 0);
}

// The library escapes text byte by byte through a small buffer; nearly every key and text value
// here is plain ASCII that needs no escaping and goes out in one append. Escapes of ASCII are
// written as the library writes them; any byte beyond ASCII (escaped as \uXXXX, or refused when
// it is not UTF-8) goes through the library itself, so such text comes out exactly as before.
void write_string(const std::string& text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  size_t plain = 0;
  while (plain < size && bytes[plain] >= 0x20 && bytes[plain] < 0x7f && bytes[plain] != '"' && bytes[plain] != '\\')
    ++plain;
  if (plain == size) {
    out += '"';
    out.append(text);
    out += '"';
    return;
  }
  for (size_t i = plain; i < size; ++i)
    if (bytes[i] >= 0x7f) return library_compact(Json(text), out);
  out += '"';
  out.append(text, 0, plain);
  for (size_t i = plain; i < size; ++i) {
    const unsigned char c = bytes[i];
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xf];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// One writer for both layouts: compact (",", ":") and the sync log's (", ", ": ").
template <bool Spaced>
void write(const Json& value, std::string& out) {
  switch (value.type()) {
    case Json::value_t::object: {
      const auto& members = value.get_ref<const Json::object_t&>();
      out += '{';
      bool first = true;
      for (const auto& [key, member] : members) {
        if (!first) out.append(Spaced ? ", " : ",");
        first = false;
        write_string(key, out);
        out.append(Spaced ? ": " : ":");
        write<Spaced>(member, out);
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& item : value.get_ref<const Json::array_t&>()) {
        if (!first) out.append(Spaced ? ", " : ",");
        first = false;
        write<Spaced>(item, out);
      }
      out += ']';
      return;
    }
    case Json::value_t::string: return write_string(value.get_ref<const std::string&>(), out);
    case Json::value_t::number_integer: {
      const fmt::format_int digits(value.get<int64_t>());
      out.append(digits.data(), digits.size());
      return;
    }
    case Json::value_t::number_unsigned: {
      const fmt::format_int digits(value.get<uint64_t>());
      out.append(digits.data(), digits.size());
      return;
    }
    case Json::value_t::number_float: {
      // The library's own shortest round-trip form (Grisu2), as its writer gives it.
      const double x = value.get<double>();
      if (!std::isfinite(x)) {
        out.append("null");
        return;
      }
      char digits[64];
      const char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, x);
      out.append(digits, static_cast<size_t>(end - digits));
      return;
    }
    case Json::value_t::boolean: out.append(value.get<bool>() ? "true" : "false"); return;
    case Json::value_t::null: out.append("null"); return;
    default: return library_compact(value, out);  // binary and discarded values
  }
}

}  // namespace

std::string compact(const Json& value) {
  std::string out;
  write<false>(value, out);
  return out;
}

void append_compact(const Json& value, std::string& out) { write<false>(value, out); }

std::string spaced(const Json& value) {
  std::string out;
  write<true>(value, out);
  return out;
}

std::string pretty(const Json& value) { return value.dump(2, kIndentChar, kEscapeNonAscii); }

const Json& field(const Json& obj, const char* key) {
  static const Json null_value;
  if (!obj.is_object()) return null_value;
  auto it = obj.find(key);
  return it == obj.end() ? null_value : *it;
}

Json object_with_room(size_t members) {
  Json object = Json::object();
  object.get_ref<Json::object_t&>().reserve(members);
  return object;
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
