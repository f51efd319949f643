// The diagnostics report: versions and counts a player can paste into a bug report.
#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

#include "base/paths.h"
#include "util/text.h"
#include "views/overview/overview.h"

namespace quenlow::data {

using json::field;

namespace {

// Counted in code points by clean_line, so a kept line can take up to 800 bytes.
constexpr size_t MAX_ERROR_CHARS = 200;
constexpr size_t MAX_ERRORS = 10;
constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 sequence at the start of `s`, or 0 when it isn't one.
size_t utf8_sequence(std::string_view s) {
  // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and fail
  // the range tests below.
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const auto cont = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  // Reads the first byte unchecked, so `s` must not be empty; clean_line tests that before it
  // calls.
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms, so they end at the final return 0, as do stray
  // continuation bytes (0x80 to 0xBF).
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogates
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    // Overlong: below 0x90 the sequence would encode something under U+10000, which fits in three
    // bytes.
    if (c == 0xF0 && b(1) < 0x90) return 0;
    // F4 90 would start U+110000, past the last code point U+10FFFF.
    if (c == 0xF4 && b(1) >= 0x90) return 0;
    return 4;
  }
  return 0;
}

// `line` with invalid bytes replaced, cut to its first `max_chars` characters.
std::string clean_line(std::string_view line, size_t max_chars) {
  std::string out;
  size_t chars = 0;
  while (!line.empty() && chars < max_chars) {
    const size_t n = utf8_sequence(line);
    if (n == 0) {
      out += REPLACEMENT;
      // Skips just the one bad byte, so a valid character right after it survives: E2 followed by
      // "A" gives U+FFFD and then "A". Each bad byte uses up one of the `max_chars`.
      line.remove_prefix(1);
    } else {
      out.append(line.substr(0, n));
      line.remove_prefix(n);
    }
    ++chars;
  }
  return out;
}

void replace_all(std::string& text, std::string_view what, std::string_view with) {
  // An empty `what` is found at every position, so the loop would go on inserting `with` without
  // end.
  if (what.empty()) return;
  // The search resumes behind the inserted text, so a `with` that contains `what` isn't replaced
  // again.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

}  // namespace

std::vector<std::string> _recent_errors(std::string_view log) {
  std::vector<std::string> kept;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    // A last line without a newline runs to the end of the log; `start` then lands past the size
    // and the loop ends.
    if (end == std::string_view::npos) end = log.size();
    std::string_view line = log.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The lowercase copy serves the search alone; the kept line has its own case. The whole line
    // is searched before it is cut, so an "error" beyond the limit still counts.
    const std::string low = text::lower(line);
    if (low.find("error") != std::string::npos || low.find("traceback") != std::string::npos)
      kept.push_back(clean_line(line, MAX_ERROR_CHARS));
    start = end + 1;
  }
  // Drops from the front, so the latest lines stay: of 14 matches the first 4 go. Without the size
  // test, end() - MAX_ERRORS would point before begin().
  if (kept.size() > MAX_ERRORS) kept.erase(kept.begin(), kept.end() - MAX_ERRORS);
  return kept;
}

std::string diagnostics(const Snapshot& snap, const DiagnosticsFacts& facts) {
  const Json& state = *snap.state;
  std::vector<std::string> lines;
  lines.push_back(fmt::format("{} {} ({})", paths::APP_NAME, paths::VERSION, facts.packaged ? "installed" : "source"));
  lines.push_back(fmt::format("{} · {}", facts.system, facts.runtime));
  lines.push_back("Catalog " + snap.cat().version);
  const Json& updated = field(state, "updated_at");
  lines.push_back("Last sync " + (updated.is_string() ? updated.get<std::string>() : std::string("never")));

  std::vector<std::string> records;
  if (const Json& all = field(state, "records"); all.is_object()) {
    std::map<std::string, size_t> by_type;  // sorted by name
    // A record type that is neither an object nor an array is still listed, with a count of 0.
    for (const auto& [type, list] : all.items()) by_type[type] = list.is_object() || list.is_array() ? list.size() : 0;
    for (const auto& [type, n] : by_type) records.push_back(fmt::format("{} {}", type, n));
  }
  lines.push_back("Records: " + text::join(records, ", "));
  lines.push_back(fmt::format("Ports: receiver {}, dashboard {}", facts.receiver_port, facts.dashboard_port));

  std::string errors = "Recent errors:";
  if (!facts.app_log) {
    errors += " no log";
  } else {
    const std::vector<std::string> kept = _recent_errors(*facts.app_log);
    if (kept.empty()) errors += " none";
    for (const std::string& line : kept) errors += "\n  " + line;
  }
  // Log lines can quote a path or a name: whatever would identify the player is blanked out.
  std::vector<std::string> secrets = facts.secrets;
  const Json& profile = field(field(state, "other"), "profile");
  for (const char* key : {"name", "id", "player_id", "alliance_id"})
    if (const Json& v = field(profile, key); (v.is_string() || v.is_number_integer()) && !v.empty())
      secrets.push_back(v.is_string() ? v.get<std::string>() : v.dump());
  // Longest first: if "abc" went before "abcdef", the longer text would become "[hidden]def" and
  // no longer match.
  std::sort(secrets.begin(), secrets.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  for (const std::string& secret : secrets)
    if (secret.size() >= 3) replace_all(errors, secret, "[hidden]");
  lines.push_back(std::move(errors));
  return text::join(lines, "\n");
}

}  // namespace quenlow::data
