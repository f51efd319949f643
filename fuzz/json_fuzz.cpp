// JSON text from outside: every sync batch, request body and data file goes through the project's
// reader and writers. Checks: the reader takes and refuses exactly what the JSON library's own reader
// does (apart from nesting deeper than the reader allows), with the same values, number types and
// member order; the compact writer gives the library's text byte for byte, the sync log's writer
// the same with a space after each separator.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "util/json.h"

using namespace quenlow;

namespace {

constexpr size_t kMaxDepth = 512;  // the reader's limit

// The deepest nesting of brackets outside strings (the text may be anything).
size_t nesting(std::string_view text) {
  size_t depth = 0, deepest = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

bool identical(const Json& a, const Json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    auto x = a.begin();
    for (auto y = b.begin(); y != b.end(); ++x, ++y)
      if (x.key() != y.key() || !identical(x.value(), y.value())) return false;
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!identical(a[i], b[i])) return false;
    return true;
  }
  if (a.is_number_float()) return std::signbit(a.get<double>()) == std::signbit(b.get<double>()) && a == b;
  return a == b;
}

// The library's compact text with ", " and ": " outside strings.
std::string spread(const std::string& compact) {
  std::string out;
  bool in_string = false;
  for (size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    out += c;
    if (in_string) {
      if (c == '\\') out += compact[++i];
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == ',' || c == ':') {
      out += ' ';
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Json ours = json::try_parse(text);
  const Json library = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (ours.is_discarded()) {
    FUZZ_CHECK(library.is_discarded() || nesting(text) > kMaxDepth, "refused text the library reads: {}",
               text.substr(0, 200));
    return 0;
  }
  FUZZ_CHECK(!library.is_discarded(), "read text the library refuses: {}", text.substr(0, 200));
  FUZZ_CHECK(identical(ours, library), "read differently: {} vs {}", library.dump().substr(0, 200),
             ours.dump().substr(0, 200));
  const std::string expected = library.dump(-1, ' ', true);
  FUZZ_CHECK(json::compact(ours) == expected, "compact text differs from the library's: {}", expected.substr(0, 200));
  FUZZ_CHECK(json::spaced(ours) == spread(expected), "spaced text differs: {}", expected.substr(0, 200));
  return 0;
}
