#include "model/detail_parse.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace quenlow::data {

namespace {

// The members of a mission detail and of its tasks that the views read. The rest of a detail
// file (most of its bytes in the full catalog) is skipped without being built, which keeps the
// catalog build fast and its memory small. A view that needs another member adds it here.
constexpr std::array<std::string_view, 6> kDetailKeys{"id", "chain", "first_task_id", "warp", "warp_for_completion",
                                                      "tasks"};
constexpr std::array<std::string_view, 5> kTaskKeys{"id", "type", "next_steps", "attributes", "rewards"};

template <size_t N>
bool wanted(const std::array<std::string_view, N>& keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A forward scanner over JSON text that finds member boundaries and skips values quickly.
// Kept values are handed to the full parser, which checks them; skipped ones are only checked
// for balance and closed strings.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  void ws() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool at_end() const { return p_ >= end_; }
  char peek() const { return p_ < end_ ? *p_ : '\0'; }
  void expect(char c) {
    if (peek() != c) fail(std::string("expected '") + c + "'");
    ++p_;
  }
  bool take(char c) {
    if (peek() != c) return false;
    ++p_;
    return true;
  }

  // A member name, decoded. Plain ASCII names are taken as they are; any other name goes through the
  // full parser, which checks escapes, control characters and UTF-8 (a task id is a kept name, and
  // one that is not valid text would fail every reply that holds it).
  std::string key() {
    if (peek() != '"') fail("expected a member name");
    const char* start = p_;
    skip_string();
    const std::string_view raw(start + 1, static_cast<size_t>(p_ - start - 2));
    const bool plain = std::all_of(raw.begin(), raw.end(), [](char c) {
      const auto u = static_cast<unsigned char>(c);
      return u >= 0x20 && u < 0x80 && c != '\\';
    });
    if (plain) return std::string(raw);
    return json::parse(std::string_view(start, static_cast<size_t>(p_ - start))).get<std::string>();
  }

  // Skips one value and gives its text.
  std::string_view value() {
    const char* start = p_;
    switch (peek()) {
      case '"':
        skip_string();
        break;
      case '{':
      case '[':
        skip_nested();
        break;
      default:
        while (p_ < end_ && *p_ != ',' && *p_ != '}' && *p_ != ']' && *p_ != ' ' && *p_ != '\n' && *p_ != '\r' &&
               *p_ != '\t')
          ++p_;
        if (p_ == start) fail("expected a value");
    }
    return std::string_view(start, static_cast<size_t>(p_ - start));
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("bad JSON at byte " + std::to_string(p_ - begin_) + ": " + what);
  }

 private:
  void skip_string() {
    ++p_;  // opening quote
    while (p_ < end_) {
      const char c = *p_++;
      if (c == '"') return;
      if (c == '\\') ++p_;
    }
    fail("unterminated string");
  }

  void skip_nested() {
    int depth = 0;
    while (p_ < end_) {
      const char c = *p_;
      if (c == '"') {
        skip_string();
        continue;
      }
      ++p_;
      if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) return;
      }
    }
    fail("unbalanced brackets");
  }

  const char* begin_;
  const char* p_;
  const char* end_;
};

// Walks the members of the object at the scanner; calls on_member(key, value text) for each.
template <typename F>
void members(Scanner& s, F&& on_member) {
  s.ws();
  s.expect('{');
  s.ws();
  if (s.take('}')) return;
  while (true) {
    s.ws();
    std::string key = s.key();
    s.ws();
    s.expect(':');
    s.ws();
    on_member(std::move(key), s.value());
    s.ws();
    if (s.take(',')) continue;
    s.expect('}');
    return;
  }
}

Json parse_task(std::string_view text) {
  if (text.empty() || text.front() != '{') return json::parse(text);
  Json task = Json::object();
  Scanner s(text);
  members(s, [&](std::string key, std::string_view value) {
    if (wanted(kTaskKeys, key)) task[std::move(key)] = json::parse(value);
  });
  return task;
}

Json parse_tasks(std::string_view text) {
  if (text.empty() || text.front() != '{') return json::parse(text);
  Json tasks = Json::object();
  Scanner s(text);
  members(s, [&](std::string key, std::string_view value) { tasks[std::move(key)] = parse_task(value); });
  return tasks;
}

}  // namespace

Json parse_mission_detail(std::string_view text) {
  // A UTF-8 byte order mark is not JSON, but some tools write one.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Scanner s(text);
  s.ws();
  if (s.peek() != '{') throw std::runtime_error("not a JSON object");
  Json detail = Json::object();
  members(s, [&](std::string key, std::string_view value) {
    if (!wanted(kDetailKeys, key)) return;
    detail[key] = key == "tasks" ? parse_tasks(value) : json::parse(value);
  });
  s.ws();
  if (!s.at_end()) s.fail("text after the object");
  return detail;
}

}  // namespace quenlow::data
