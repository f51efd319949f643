// Line-based edits of the mod's settings file. Only the lines that must change are touched, so the
// player's comments, key order, other tables and line ends come out as they went in.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "base/paths.h"
#include "base/settings.h"
#include "setup/setup.h"
#include "setup/toml_json.h"
#include "util/json.h"
#include "util/text.h"

namespace quenlow::setup {

namespace {

struct Line {
  std::string text;  // without its line end
  std::string eol;   // "\n", "\r\n", or "" for a last line without one
};

std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> out;
  size_t start = 0;
  while (start < text.size()) {
    const size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      out.push_back({std::string(text.substr(start)), ""});
      break;
    }
    const bool crlf = nl > start && text[nl - 1] == '\r';
    out.push_back({std::string(text.substr(start, nl - start - (crlf ? 1 : 0))), crlf ? "\r\n" : "\n"});
    start = nl + 1;
  }
  return out;
}

// The file's own line end for new lines: that of its first line, else "\n".
std::string file_eol(const std::vector<Line>& lines) {
  for (const Line& l : lines)
    if (!l.eol.empty()) return l.eol;
  return "\n";
}

// Joined, every line ended (a last line without an end gets the file's).
std::string join_lines(const std::vector<Line>& lines, const std::string& eol) {
  std::string out;
  for (const Line& l : lines) {
    out += l.text;
    out += l.eol.empty() ? eol : l.eol;
  }
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// A table header "[name]" (blanks around allowed, no "]" inside, a comment after it allowed): its
// trimmed name.
std::optional<std::string> header_name(const std::string& line) {
  const std::string_view t = text::trim_view(line);
  if (t.size() < 3 || t.front() != '[') return std::nullopt;
  const size_t close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view after = text::trim_view(t.substr(close + 1));
  if (!after.empty() && after.front() != '#') return std::nullopt;
  const std::string_view inner = t.substr(1, close - 1);
  const std::string name = text::trim(inner);
  // "[ ]" has a name of blanks only: still a header, with an empty name.
  return name;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool word_char(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

// "127.0.0.1:<port>" or "localhost:<port>" not followed by a word character.
bool mentions_local_port(std::string_view text, int port) {
  for (const std::string_view host : {std::string_view("127.0.0.1:"), std::string_view("localhost:")}) {
    const std::string needle = fmt::format("{}{}", host, port);
    for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) {
      const size_t end = at + needle.size();
      if (end == text.size() || !word_char(static_cast<unsigned char>(text[end]))) return true;
    }
  }
  return false;
}

// "<key>" then optional blanks and "=", after optional leading blanks.
bool sets_key(const std::string& line, std::string_view key) {
  size_t i = 0;
  while (i < line.size() && is_space(line[i])) ++i;
  if (line.compare(i, key.size(), key) != 0) return false;
  i += key.size();
  while (i < line.size() && is_space(line[i])) ++i;
  return i < line.size() && line[i] == '=';
}

bool blank(const Line& l) { return text::trim_view(l.text).empty(); }

}  // namespace

std::string _edit_settings(std::string_view text, std::string_view name, const std::optional<std::string>& url,
                           const std::optional<std::string>& token) {
  const bool local = !url.has_value();
  const std::string target_url = local ? receiver_url() : *url;
  const std::string target_token = token ? *token : settings::sync_token();
  const int port = paths::get().RECEIVER_PORT;

  std::vector<Line> lines = split_lines(text);
  const std::string eol = file_eol(lines);

  // The [sync] header, appended when there is none.
  size_t sync_at = lines.size();
  for (size_t i = 0; i < lines.size(); ++i)
    if (header_name(lines[i].text) == "sync") {
      sync_at = i;
      break;
    }
  if (sync_at == lines.size()) {
    if (!lines.empty() && lines.back().eol.empty()) lines.back().eol = eol;
    lines.push_back({"", eol});
    lines.push_back({"[sync]", eol});
    sync_at = lines.size() - 1;
  }

  // The section: the sync table's lines and its "sync…" sub-tables.
  size_t end = sync_at + 1;
  while (end < lines.size()) {
    const auto h = header_name(lines[end].text);
    if (h && !starts_with(*h, "sync")) break;
    ++end;
  }

  // Drop the target being written, and in local mode older targets aimed at this receiver.
  std::vector<Line> kept;
  for (size_t i = sync_at + 1; i < end;) {
    const auto h = header_name(lines[i].text);
    if (!h || !starts_with(*h, "sync.targets.")) {
      kept.push_back(lines[i++]);
      continue;
    }
    size_t block_end = i + 1;
    while (block_end < end && !header_name(lines[block_end].text)) ++block_end;
    std::string block;
    for (size_t j = i; j < block_end; ++j) block += lines[j].text + "\n";
    const std::string target = h->substr(std::string_view("sync.targets.").size());
    const bool drop = target == name || (local && mentions_local_port(block, port));
    if (!drop) kept.insert(kept.end(), lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(block_end));
    i = block_end;
  }

  // The sync table's own body, then its sub-tables.
  size_t first_sub = 0;
  while (first_sub < kept.size() && !header_name(kept[first_sub].text)) ++first_sub;
  std::vector<Line> body(kept.begin(), kept.begin() + static_cast<long>(first_sub));
  std::vector<Line> subs(kept.begin() + static_cast<long>(first_sub), kept.end());

  for (const std::string_view key : SYNC_KEYS) {
    const std::string set = fmt::format("{} = true", key);
    bool found = false;
    for (Line& l : body)
      if (sets_key(l.text, key)) {
        l.text = set;
        found = true;
        break;
      }
    if (!found) {
      if (!body.empty() && body.back().eol.empty()) body.back().eol = eol;
      body.push_back({set, eol});
    }
  }
  // Blank lines before the new block go (its own leading blank line is added below), so connecting
  // again and again doesn't grow the file by one blank line each time.
  std::vector<Line>& last = subs.empty() ? body : subs;
  while (!last.empty() && blank(last.back())) last.pop_back();

  std::vector<Line> block = {
      {"", eol},
      {fmt::format("    [sync.targets.{}]", name), eol},
      {fmt::format("    token = '{}'", target_token), eol},
      {fmt::format("    url = '{}'", target_url), eol},
  };
  if (local) block.push_back({"    verify_ssl = false", eol});
  block.push_back({"", eol});

  std::vector<Line> out(lines.begin(), lines.begin() + static_cast<long>(sync_at) + 1);
  if (out.back().eol.empty()) out.back().eol = eol;
  for (auto* part : {&body, &subs, &block})
    for (Line& l : *part) {
      if (!out.empty() && out.back().eol.empty()) out.back().eol = eol;
      out.push_back(std::move(l));
    }
  for (size_t i = end; i < lines.size(); ++i) out.push_back(lines[i]);
  return join_lines(out, eol);
}

std::string _remove_target(std::string_view text, std::string_view name) {
  const std::string wanted = fmt::format("sync.targets.{}", name);
  std::vector<Line> lines = split_lines(text);
  const std::string eol = file_eol(lines);
  std::vector<Line> out;
  bool dropping = false;
  for (Line& l : lines) {
    if (const auto h = header_name(l.text)) dropping = *h == wanted;
    if (!dropping) out.push_back(std::move(l));
  }
  return join_lines(out, eol);
}

namespace {

// Equal as JSON text, where a TOML nan (a JSON NaN) reads the same on both sides.
bool same_value(const Json& a, const Json& b) { return json::compact(a) == json::compact(b); }

// The members of two objects other than `skip` are the same.
bool same_except(const Json& a, const Json& b, const std::function<bool(const std::string&)>& skip) {
  for (auto it = a.begin(); it != a.end(); ++it)
    if (!skip(it.key()) && (!b.contains(it.key()) || !same_value(b[it.key()], *it))) return false;
  for (auto it = b.begin(); it != b.end(); ++it)
    if (!skip(it.key()) && !a.contains(it.key())) return false;
  return true;
}

bool is_switch(const std::string& key) {
  return std::find(SYNC_KEYS.begin(), SYNC_KEYS.end(), key) != SYNC_KEYS.end();
}

}  // namespace

bool _edit_in_scope(std::string_view before_text, const Json& after, const EditScope& scope) {
  const auto before = parse_toml(before_text);
  if (!before) return true;
  if (!same_except(*before, after, [](const std::string& key) { return key == "sync"; })) return false;
  const Json none = Json::object();
  auto table = [&](const Json& doc, const char* key) -> const Json& {
    auto it = doc.find(key);
    return it != doc.end() && it->is_object() ? *it : none;
  };
  const Json& sync_before = before->contains("sync") ? (*before)["sync"] : none;
  const Json& sync_after = after.contains("sync") ? after["sync"] : none;
  // A `sync` that was no table (and so is not the edit's) stays as it was.
  if (!sync_before.is_object()) return same_value(sync_before, sync_after);
  if (!sync_after.is_object()) return false;
  if (!same_except(sync_before, sync_after, [](const std::string& key) { return key == "targets" || is_switch(key); }))
    return false;
  for (const auto& [key, value] : sync_after.items())
    if (is_switch(key) && !same_value(value, sync_before.value(key, Json())) && value != Json(true)) return false;
  const Json& targets_before = table(sync_before, "targets");
  const Json& targets_after = table(sync_after, "targets");
  for (auto it = targets_before.begin(); it != targets_before.end(); ++it) {
    if (it.key() == scope.target) continue;
    if (!targets_after.contains(it.key())) {
      if (!scope.drops_other_targets) return false;
    } else if (!same_value(targets_after[it.key()], *it)) {
      return false;
    }
  }
  for (auto it = targets_after.begin(); it != targets_after.end(); ++it)
    if (it.key() != scope.target && !targets_before.contains(it.key())) return false;
  return true;
}

}  // namespace quenlow::setup
