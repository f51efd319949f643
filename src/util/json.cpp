#include "util/json.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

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

// Appends to a string through its own length: std::string's appends and push_back are calls into
// the library that check the capacity each time, and a writer makes several per value. The string
// is grown ahead (doubling) and cut to what was written at the end.
class Sink {
 public:
  explicit Sink(std::string& out) : out_(out), start_(out.size()), size_(out.size()) {}
  ~Sink() { out_.resize(size_); }
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  [[gnu::always_inline]] void put(char c) {
    room(1);
    out_[size_++] = c;
  }
  [[gnu::always_inline]] void put(const char* text, size_t n) {
    room(n);
    std::memcpy(out_.data() + size_, text, n);
    size_ += n;
  }
  [[gnu::always_inline]] void put(std::string_view text) { put(text.data(), text.size()); }
  // Hands the text written so far to code that appends to the string itself.
  std::string& flush() {
    out_.resize(size_);
    return out_;
  }
  void resume() { size_ = out_.size(); }

 private:
  [[gnu::always_inline]] void room(size_t n) {
    if (size_ + n > out_.size()) grow(n);
  }
  // Doubles the room given to this writer (not the whole string, which may hold megabytes already).
  [[gnu::noinline]] void grow(size_t n) { out_.resize(size_ + std::max({n, size_ - start_, size_t{64}})); }
  std::string& out_;
  const size_t start_;  // where this writer began
  size_t size_;         // the end of what was written; out_ beyond it is room
};

// The library escapes text byte by byte through a small buffer; nearly every key and text value
// here is plain ASCII that needs no escaping and goes out in one append. Escapes of ASCII are
// written as the library writes them; any byte beyond ASCII (escaped as \uXXXX, or refused when
// it is not UTF-8) goes through the library itself, so such text comes out exactly as before.
void write_string(const std::string& text, Sink& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  size_t plain = 0;
  while (plain < size && bytes[plain] >= 0x20 && bytes[plain] < 0x7f && bytes[plain] != '"' && bytes[plain] != '\\')
    ++plain;
  if (plain == size) {
    out.put('"');
    out.put(text);
    out.put('"');
    return;
  }
  for (size_t i = plain; i < size; ++i)
    if (bytes[i] >= 0x7f) {
      library_compact(Json(text), out.flush());
      return out.resume();
    }
  out.put('"');
  out.put(text.data(), plain);
  for (size_t i = plain; i < size; ++i) {
    const unsigned char c = bytes[i];
    switch (c) {
      case '"': out.put("\\\"", 2); break;
      case '\\': out.put("\\\\", 2); break;
      case '\b': out.put("\\b", 2); break;
      case '\f': out.put("\\f", 2); break;
      case '\n': out.put("\\n", 2); break;
      case '\r': out.put("\\r", 2); break;
      case '\t': out.put("\\t", 2); break;
      default:
        if (c < 0x20) {
          const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
          out.put(escape, sizeof escape);
        } else {
          out.put(static_cast<char>(c));
        }
    }
  }
  out.put('"');
}

// One writer for both layouts: compact (",", ":") and the sync log's (", ", ": ").
template <bool Spaced>
void write(const Json& value, Sink& out) {
  constexpr std::string_view kComma = Spaced ? ", " : ",";
  constexpr std::string_view kColon = Spaced ? ": " : ":";
  switch (value.type()) {
    case Json::value_t::object: {
      const auto& members = *value.get_ptr<const Json::object_t*>();
      out.put('{');
      bool first = true;
      for (const auto& [key, member] : members) {
        if (!first) out.put(kComma);
        first = false;
        write_string(key, out);
        out.put(kColon);
        write<Spaced>(member, out);
      }
      out.put('}');
      return;
    }
    case Json::value_t::array: {
      out.put('[');
      bool first = true;
      for (const Json& item : *value.get_ptr<const Json::array_t*>()) {
        if (!first) out.put(kComma);
        first = false;
        write<Spaced>(item, out);
      }
      out.put(']');
      return;
    }
    case Json::value_t::string: return write_string(*value.get_ptr<const std::string*>(), out);
    case Json::value_t::number_integer: {
      const fmt::format_int digits(*value.get_ptr<const Json::number_integer_t*>());
      return out.put(digits.data(), digits.size());
    }
    case Json::value_t::number_unsigned: {
      const fmt::format_int digits(*value.get_ptr<const Json::number_unsigned_t*>());
      return out.put(digits.data(), digits.size());
    }
    case Json::value_t::number_float: {
      // The library's own shortest round-trip form (Grisu2), as its writer gives it.
      const double x = *value.get_ptr<const Json::number_float_t*>();
      if (!std::isfinite(x)) return out.put("null", 4);
      char digits[64];
      const char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, x);
      return out.put(digits, static_cast<size_t>(end - digits));
    }
    case Json::value_t::boolean:
      if (*value.get_ptr<const Json::boolean_t*>()) return out.put("true", 4);
      return out.put("false", 5);
    case Json::value_t::null: return out.put("null", 4);
    default:  // binary and discarded values
      library_compact(value, out.flush());
      return out.resume();
  }
}

template <bool Spaced>
void write(const Json& value, std::string& out) {
  Sink sink(out);
  write<Spaced>(value, sink);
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
