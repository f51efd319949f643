// Ability texts as the player reads them (values filled in, markup gone) and the nickname they use.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "util/numbers.h"
#include "views/officers/officers.h"

namespace quenlow::data {

using json::field;

namespace {

const std::string* text_of(const AbilityText* texts, const char* key) {
  if (!texts) return nullptr;
  auto it = texts->find(key);
  return it == texts->end() ? nullptr : &it->second;
}

// Without the markup tags: a "<", anything but ">", a ">". A "<" that is never closed stays.
std::string strip_tags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      const size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos) {
        i = close + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string trim(std::string_view text) {
  size_t a = 0, b = text.size();
  while (a < b && blank(text[a])) ++a;
  while (b > a && blank(text[b - 1])) --b;
  return std::string(text.substr(a, b - a));
}

// The number an ability shows: the captain's first entry, the others the entry of their rank.
std::optional<double> ability_value(const Json& ability, int64_t rank, bool captain) {
  const Json& values = field(ability, "values");
  if (!values.is_array() || values.empty()) return std::nullopt;
  const auto count = static_cast<int64_t>(values.size());
  const int64_t index = captain ? 0 : std::clamp<int64_t>(rank, 1, count) - 1;
  const Json& type = field(ability, "value_type");
  const bool plain = type.is_null() || (type.is_number() && type.get<double>() == 0);
  const Json& value = field(values[static_cast<size_t>(index)], plain ? "value" : "chance");
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

std::string show_value(std::optional<double> value, std::string_view format) {
  if (!value) return "?";
  if (format.find('%') != std::string_view::npos) {
    const double pct = std::nearbyint(*value * 100);  // a half goes to the even neighbour
    return (std::fabs(pct) < 9e15 ? fmt::format("{}", static_cast<int64_t>(pct)) : numbers::general(pct)) + "%";
  }
  return numbers::display(*value);
}

// Each "{0}" or "{0:format}" filled in; other placeholders ({1}) are left as they are.
std::string fill(std::string_view text, std::optional<double> value) {
  std::string out;
  out.reserve(text.size() + 8);
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '0') {
      const size_t close = text.find('}', i + 2);
      if (close != std::string_view::npos) {
        std::string_view format = text.substr(i + 2, close - i - 2);
        if (!format.empty() && format.front() == ':') format.remove_prefix(1);
        out += show_value(value, format);
        i = close + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// --- Nicknames ---

constexpr std::string_view kVerbs[] = {"increases", "reduces", "decreases", "gives",    "grants",   "has",     "deals",
                                       "applies",   "heals",   "restores",  "inspires", "adds",     "lowers",  "boosts",
                                       "provides",  "causes",  "repairs",   "delays",   "makes",    "removes", "steals",
                                       "converts",  "doubles", "cleanses",  "loses",    "gains"};

bool upper(char c) { return c >= 'A' && c <= 'Z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool alnum(char c) { return upper(c) || digit(c) || (c >= 'a' && c <= 'z'); }
// A letter, digit or underscore; bytes of a multi-byte character count as letters.
bool word_char(char c) { return alnum(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80; }
// What the rest of a name word may hold ("’" is multi-byte, so it is among the bytes above 0x7f).
bool name_char(char c) { return word_char(c) || c == '\'' || c == '-' || c == '.'; }

// The end of the name word starting at `i` (which begins with `first_ok`), or npos.
template <typename First>
size_t name_word_end(std::string_view t, size_t i, First first_ok) {
  if (i >= t.size() || !first_ok(t[i])) return std::string_view::npos;
  ++i;
  while (i < t.size() && name_char(t[i])) ++i;
  return i;
}

// Where a verb starting at `i` ends (at a word boundary), or npos.
size_t verb_end(std::string_view t, size_t i) {
  for (std::string_view v : kVerbs)
    if (t.compare(i, v.size(), v) == 0 && (i + v.size() == t.size() || !word_char(t[i + v.size()])))
      return i + v.size();
  return std::string_view::npos;
}

// A candidate may begin at the start, after "," or "." and at least one blank, or after a line break
// and any blanks.
bool may_begin(std::string_view t, size_t i) {
  if (i == 0) return true;
  size_t j = i;
  bool line_break = false;
  while (j > 0 && blank(t[j - 1])) line_break |= t[--j] == '\n';
  if (j == i) return false;
  return line_break || (j > 0 && (t[j - 1] == ',' || t[j - 1] == '.'));
}

// The candidate at `i` and where its verb ends: one to four name words, then one space and a verb.
std::optional<std::pair<std::string_view, size_t>> candidate_at(std::string_view t, size_t i) {
  std::vector<size_t> ends;
  size_t end = name_word_end(t, i, upper);
  while (end != std::string_view::npos) {
    ends.push_back(end);
    if (ends.size() == 4 || end + 1 >= t.size() || t[end] != ' ') break;
    end = name_word_end(t, end + 1, [](char c) { return upper(c) || digit(c); });
  }
  for (auto e = ends.rbegin(); e != ends.rend(); ++e)
    if (*e < t.size() && t[*e] == ' ')
      if (size_t v = verb_end(t, *e + 1); v != std::string_view::npos) return std::make_pair(t.substr(i, *e - i), v);
  return std::nullopt;
}

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && blank(text[i])) ++i;
    size_t j = i;
    while (j < text.size() && !blank(text[j])) ++j;
    if (j > i) {
      std::string w(text.substr(i, j - i));
      for (char& c : w)
        if (upper(c)) c = static_cast<char>(c - 'A' + 'a');
      while (!w.empty() && w.back() == '.') w.pop_back();
      out.push_back(std::move(w));
    }
    i = j;
  }
  return out;
}

}  // namespace

Json _fmt_ability(const Json& ability, const AbilityText* texts, int64_t rank, bool captain) {
  if (ability.is_null()) return nullptr;
  const std::string* text = text_of(texts, "officer_ability_short_desc");
  if (!text) text = text_of(texts, "officer_ability_desc");
  std::string filled = strip_tags(fill(text ? *text : std::string(), ability_value(ability, rank, captain)));
  for (char& c : filled)
    if (c == '\n' || c == '\r') c = ' ';
  const std::string* name = text_of(texts, "officer_ability_name");
  Json out = json::object_with_room(2);
  json::append_member(out, "name", name ? trim(strip_tags(*name)) : std::string());
  json::append_member(out, "text", trim(filled));
  return out;
}

Json officer_aka(std::string_view name, const std::vector<const AbilityText*>& abilities) {
  std::vector<std::pair<std::string, int>> counts;  // in first-found order
  for (const AbilityText* texts : abilities) {
    if (!texts) continue;
    const std::string* raw = text_of(texts, "officer_ability_desc");
    if (!raw) raw = text_of(texts, "officer_ability_short_desc");
    if (!raw) continue;
    std::string text = strip_tags(*raw);
    if (const size_t br = text.find('\n'); br != std::string::npos) text.erase(0, br + 1);
    text = trim(text);
    const std::string_view t = text;
    for (size_t i = 0; i < t.size();) {
      if (may_begin(t, i))
        if (auto found = candidate_at(t, i)) {
          const std::string cand = trim(found->first);
          auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == cand; });
          if (it == counts.end())
            counts.emplace_back(cand, 1);
          else
            ++it->second;
          i = found->second;
          continue;
        }
      ++i;
    }
  }
  if (counts.empty()) return nullptr;
  const auto best = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  const std::string& cand = best->first;
  const std::vector<std::string> cand_words = words_of(cand), name_words = words_of(name);
  std::string cand_lower = cand, name_lower(name);
  for (std::string* s : {&cand_lower, &name_lower})
    for (char& c : *s)
      if (upper(c)) c = static_cast<char>(c - 'A' + 'a');
  if (cand_lower == name_lower) return nullptr;
  const bool shortening = std::all_of(cand_words.begin(), cand_words.end(), [&](const std::string& w) {
    return std::find(name_words.begin(), name_words.end(), w) != name_words.end();
  });
  if (shortening) return nullptr;
  for (const std::string& c : cand_words)
    for (const std::string& n : name_words)
      if (c.size() >= 4 && n.size() >= 4 && c.compare(0, 4, n, 0, 4) == 0) return cand;
  return nullptr;
}

}  // namespace quenlow::data
