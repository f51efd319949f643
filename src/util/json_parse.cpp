// Reading JSON text into the project's JSON type.
//
// The JSON library's own reader goes through its lexer one byte at a time and grows every object
// member by member; on a sync batch of thousands of records that was most of the batch's cost.
// RapidJSON's reader does the scanning, validation and number conversion, and each object and array
// is built here in one go once its members are known. The result is exactly what the library's
// reader gives (member order, the value kept for a repeated key, number types); any text RapidJSON
// does not take is handed to the library's reader, so its errors and messages stay as they were.
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/json.h"

namespace quenlow::json {

namespace {

// Nesting deeper than this is refused: the writers and the views walk values recursively, and no
// file or batch of the game is nested more than a few levels.
constexpr size_t kMaxDepth = 512;

// Objects with more members than this find repeated keys through a hash map instead of a scan.
constexpr size_t kScanLimit = 16;

class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
 public:
  bool Null() { return value(Json(nullptr)); }
  bool Bool(bool b) { return value(Json(b)); }
  // Like the library: numbers with a minus sign are signed, all others unsigned.
  bool Int(int i) { return value(Json(static_cast<int64_t>(i))); }
  bool Uint(unsigned u) { return value(Json(static_cast<uint64_t>(u))); }
  bool Int64(int64_t i) { return value(Json(i)); }
  bool Uint64(uint64_t u) { return value(Json(u)); }
  bool Double(double d) { return value(Json(d)); }
  // Numbers come as their text and are converted here as the library converts them: RapidJSON 1.1's
  // own conversion of a long number can overflow while rounding (184467440737095516159 read as
  // -2.0e264). Whole numbers in 64 bits as such (signed with a minus sign, else unsigned); every
  // other number through strtod, as the library does.
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    const char* const end = s + n;
    if (std::find_if(s, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
      if (*s == '-') {
        int64_t v = 0;
        if (const auto r = std::from_chars(s, end, v); r.ec == std::errc() && r.ptr == end) return value(Json(v));
      } else {
        uint64_t v = 0;
        if (const auto r = std::from_chars(s, end, v); r.ec == std::errc() && r.ptr == end) return value(Json(v));
      }
    }
    const std::string text(s, n);  // strtod reads up to a NUL
    const double d = std::strtod(text.c_str(), nullptr);
    // Too large for a double: the library refuses the text, with its own message.
    if (!std::isfinite(d)) return false;
    return value(Json(d));
  }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    if (!valid_utf8(s, n)) return false;
    return value(Json(std::string(s, n)));
  }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    if (!valid_utf8(s, n)) return false;
    keys_.emplace_back(s, n);
    return true;
  }
  bool StartObject() { return open(); }
  bool StartArray() { return open(); }

  bool EndObject(rapidjson::SizeType count) {
    --depth_;
    Json object(Json::value_t::object);
    auto& members = *object.get_ptr<Json::object_t*>();
    members.reserve(count);
    const size_t first_value = values_.size() - count;
    const size_t first_key = keys_.size() - count;
    // A repeated key keeps its first place and takes the last value, as the library's reader does.
    if (count <= kScanLimit) {
      for (size_t i = 0; i < count; ++i) {
        std::string& key = keys_[first_key + i];
        Json& v = values_[first_value + i];
        auto it = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == key; });
        if (it == members.end()) {
          members.emplace_back(std::move(key), std::move(v));
        } else {
          it->second = std::move(v);
        }
      }
    } else {
      // Views into the members' own keys: the reserve above keeps them in place.
      std::unordered_map<std::string_view, size_t> seen;
      seen.reserve(count);
      for (size_t i = 0; i < count; ++i) {
        std::string& key = keys_[first_key + i];
        Json& v = values_[first_value + i];
        if (auto it = seen.find(key); it != seen.end()) {
          (members.begin() + static_cast<std::ptrdiff_t>(it->second))->second = std::move(v);
        } else {
          members.emplace_back(std::move(key), std::move(v));
          seen.emplace(members.back().first, members.size() - 1);
        }
      }
    }
    values_.resize(first_value);
    keys_.resize(first_key);
    return value(std::move(object));
  }

  bool EndArray(rapidjson::SizeType count) {
    --depth_;
    Json array(Json::value_t::array);
    auto& items = *array.get_ptr<Json::array_t*>();
    const size_t first = values_.size() - count;
    items.reserve(count);
    for (size_t i = first; i < values_.size(); ++i) items.push_back(std::move(values_[i]));
    values_.resize(first);
    return value(std::move(array));
  }

  Json take() { return std::move(values_.back()); }
  bool too_deep() const { return too_deep_; }

 private:
  bool value(Json&& v) {
    values_.push_back(std::move(v));
    return true;
  }
  bool open() {
    if (++depth_ > kMaxDepth) {
      too_deep_ = true;
      return false;
    }
    return true;
  }
  // Strict UTF-8 as the library reads it (RFC 3629): no overlong forms, no surrogates (RapidJSON
  // writes a lone escaped low surrogate, \udc00, as its three bytes), nothing past U+10FFFF.
  static bool valid_utf8(const char* text, size_t n) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < n) {
      if (n - i >= 8) {
        uint64_t word;
        std::memcpy(&word, s + i, 8);
        if ((word & 0x8080808080808080ULL) == 0) {
          i += 8;
          continue;
        }
      }
      const unsigned char c = s[i];
      if (c < 0x80) {
        ++i;
        continue;
      }
      size_t length = 0;
      unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
      if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
      } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
      } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
      } else {
        return false;
      }
      if (n - i < length || s[i + 1] < low || s[i + 1] > high) return false;
      for (size_t k = 2; k < length; ++k)
        if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
      i += length;
    }
    return true;
  }

  std::vector<Json> values_;        // finished values whose container is still open
  std::vector<std::string> keys_;   // keys of the open objects' finished members
  size_t depth_ = 0;
  bool too_deep_ = false;
};

enum class Outcome { parsed, too_deep, other };

Outcome fast_parse(std::string_view text, Json& out) {
  // RapidJSON takes a NUL byte for the end of the text; the library refuses it anywhere.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark, skipped as the library does
  if (text.empty() || std::memchr(text.data(), 0, text.size())) return Outcome::other;
  rapidjson::MemoryStream stream(text.data(), text.size());
  Builder builder;
  rapidjson::Reader reader;
  // Text is checked for UTF-8 here, once per string and only past its ASCII part, rather than by
  // the reader byte by byte (a sixth of its work). Nesting is bounded by kMaxDepth, so the
  // recursive reader (faster than its iterative form) stays well within a thread's stack.
  constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag;
  const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, builder);
  if (result.IsError()) return builder.too_deep() ? Outcome::too_deep : Outcome::other;
  out = builder.take();
  return Outcome::parsed;
}

// Whether the text's arrays and objects nest deeper than kMaxDepth (brackets inside strings don't
// count). For text the fast reader refused before it reached the depth limit: the library's reader,
// which has no limit of its own, reads that text next.
bool too_deep(std::string_view text) {
  size_t depth = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char c = *p++;
    if (c == '"') {
      while (p < end) {
        const char d = *p++;
        if (d == '\\') {
          ++p;
        } else if (d == '"') {
          break;
        }
      }
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

[[noreturn]] void refuse_depth() {
  throw Json::parse_error::create(101, 0, "syntax error: nested more than 512 levels deep", nullptr);
}

}  // namespace

Json parse(std::string_view text) {
  Json out;
  switch (fast_parse(text, out)) {
    case Outcome::parsed: return out;
    case Outcome::too_deep: refuse_depth();
    case Outcome::other: break;
  }
  if (too_deep(text)) refuse_depth();
  return Json::parse(text.begin(), text.end());
}

Json try_parse(std::string_view text) {
  Json out;
  switch (fast_parse(text, out)) {
    case Outcome::parsed: return out;
    case Outcome::too_deep: return Json(Json::value_t::discarded);
    case Outcome::other: break;
  }
  if (too_deep(text)) return Json(Json::value_t::discarded);
  return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

}  // namespace quenlow::json
