// What can keep the mod's syncs from reaching the app, read from its files in the game folder.
#include <fmt/format.h>

#include <cctype>
#include <fstream>
#include <set>
#include <system_error>

#include "platform/game_setup.h"
#include "setup/setup.h"
#include "setup/toml_json.h"
#include "util/files.h"
#include "util/numbers.h"
#include "util/text.h"

namespace quenlow::setup {

namespace {

// Applied to both sides when URLs are compared, so a slash more or less at the end makes no
// difference.
std::string without_trailing_slash(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

// A missing key, a value that isn't a string and an obj that isn't an object all give an empty
// string, so callers need only one test.
std::string text_of(const Json& obj, const char* key) {
  if (!obj.is_object()) return {};
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The settings as TOML; unreadable or invalid counts as empty.
Json settings_or_empty(const fs::path& game_dir) {
  std::error_code ec;
  // The size is checked before the read so that an oversized file is never loaded.
  const auto size = fs::file_size(game_dir / MOD_SETTINGS, ec);
  if (ec || size > MAX_SETTINGS_BYTES) return Json::object();
  const auto text = files::read(game_dir / MOD_SETTINGS);
  if (!text) return Json::object();
  auto doc = parse_toml(*text);
  return doc && doc->is_object() ? *doc : Json::object();
}

// The URL's host: without a leading "<scheme>://", cut at the first "/".
std::string host_of(const std::string& url) {
  size_t i = 0;
  while (i < url.size() && (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '_')) ++i;
  std::string rest = url;
  if (i > 0 && url.compare(i, 3, "://") == 0) rest = url.substr(i + 3);
  return rest.substr(0, rest.find('/'));
}

// Bytes from 0x80 up count as word characters, so a target name with non-ASCII letters in UTF-8
// isn't cut short.
bool word_char(unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c >= 0x80; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "[YYYY-MM-DD HH:MM:SS...]...SYNC-UPLOAD - <name> (...Could not connect": the stamp and the name.
std::optional<std::pair<std::string, std::string>> failed_upload(std::string_view line) {
  // A "0" in the shape stands for any digit; the other characters must match exactly.
  static constexpr std::string_view shape = "0000-00-00 00:00:00";
  // The length covers "[", the 19 characters of the stamp and at least one more, so the loop below
  // can't read past the end.
  if (line.size() < shape.size() + 2 || line[0] != '[') return std::nullopt;
  for (size_t i = 0; i < shape.size(); ++i) {
    const char c = line[1 + i];
    if (shape[i] == '0' ? !is_digit(c) : c != shape[i]) return std::nullopt;
  }
  // Searching from the end of the stamp allows more text, such as fractions of a second, before
  // the bracket.
  const size_t close = line.find(']', 1 + shape.size());
  if (close == std::string_view::npos) return std::nullopt;
  static constexpr std::string_view marker = "SYNC-UPLOAD - ";
  // The last mention that fits wins, as a greedy match would take it.
  for (size_t at = line.rfind(marker); at != std::string_view::npos && at > close;
       at = at == 0 ? std::string_view::npos : line.rfind(marker, at - 1)) {
    size_t i = at + marker.size();
    const size_t name_start = i;
    while (i < line.size() && word_char(static_cast<unsigned char>(line[i]))) ++i;
    // The name must be non-empty and followed directly by " (". With "SYNC-UPLOAD - my app (" the
    // name stops at "my", what follows is " a", and an earlier mention is tried.
    if (i == name_start || line.compare(i, 2, " (") != 0) continue;
    if (line.find("Could not connect", i + 2) == std::string_view::npos) continue;
    return std::pair{std::string(line.substr(1, shape.size())), std::string(line.substr(name_start, i - name_start))};
  }
  return std::nullopt;
}

}  // namespace

// Writes the same zero-padded form, largest unit first, that failed_upload takes from the log, so
// comparing two stamps as text compares their times. tm_year counts from 1900 and tm_mon from 0.
std::string local_stamp(std::chrono::system_clock::time_point t) {
  const std::tm tm = platform::local_tm(std::chrono::system_clock::to_time_t(t));
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min, tm.tm_sec);
}

// Counts the failed uploads to the given targets stamped before the cutoff, which must be in
// local_stamp's form. No targets or a log that can't be opened gives 0.
int64_t missed_syncs(const fs::path& log, const std::vector<std::string>& targets, std::string_view cutoff) {
  if (targets.empty()) return 0;
  std::ifstream in(log, std::ios::binary);
  if (!in) return 0;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return 0;
  // Only the last MAX_LOG_BYTES are read, so older failures in a long log aren't counted. A line
  // cut at that point has lost its opening "[", so failed_upload normally turns it away.
  const std::streamoff from = size > static_cast<std::streamoff>(MAX_LOG_BYTES) ? size - MAX_LOG_BYTES : 0;
  in.seekg(from);
  std::string tail(static_cast<size_t>(size - from), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  // Keeps just the bytes that were really read, in case the log shrank after its size was taken.
  tail.resize(static_cast<size_t>(in.gcount()));
  int64_t count = 0;
  size_t start = 0;
  while (start < tail.size()) {
    // CR LF needs no special care here: it yields an extra empty line, which failed_upload rejects
    // as too short.
    size_t nl = tail.find_first_of("\r\n", start);
    if (nl == std::string::npos) nl = tail.size();
    if (auto hit = failed_upload(std::string_view(tail).substr(start, nl - start));
        hit && hit->first < cutoff && std::find(targets.begin(), targets.end(), hit->second) != targets.end())
      ++count;
    start = nl + 1;
  }
  return count;
}

// Gives a JSON array with one entry per problem found, in a fixed order, and an empty one when
// there is no game folder. The missing-mod and missed-sync checks apply only while the game runs;
// the settings are checked either way.
Json mod_problems(const std::optional<fs::path>& game_dir, bool game_running,
                  std::optional<std::chrono::system_clock::time_point> app_started) {
  Json out = Json::array();
  if (!game_dir || !is_game_dir(*game_dir)) return out;
  std::error_code ec;
  if (game_running && !fs::exists(*game_dir / MOD_DLL, ec))
    out.push_back(Json{
        {"kind", "missing"},
        {"level", "serious"},
        {"title", "The game isn't syncing"},
        {"text",
         "The Community Mod (version.dll) is missing from the game folder, so nothing new reaches the app. Game "
         "updates can remove it. Close the game, then use \"Install it for me\" on the Setup page."},
    });

  const Json doc = settings_or_empty(*game_dir);
  // These pointers lead into doc, so it must outlive them. Each key is tested before it is
  // indexed, because operator[] on a const object must not be given a missing key.
  const Json* sync = doc.contains("sync") && doc["sync"].is_object() ? &doc["sync"] : nullptr;
  const Json* targets = sync && sync->contains("targets") && (*sync)["targets"].is_object() ? &(*sync)["targets"] : nullptr;
  const std::string receiver = without_trailing_slash(receiver_url());
  std::vector<std::string> ours;
  std::set<std::string> hosts;
  bool officer_on = false;
  if (targets)
    for (const auto& [name, t] : targets->items()) {
      if (!t.is_object()) continue;
      const std::string url = text_of(t, "url");
      // A target is ours by its name or by pointing at our receiver, so one the player has renamed
      // still counts.
      const bool mine = name == TARGET_NAME || (!url.empty() && without_trailing_slash(url) == receiver);
      if (mine) {
        ours.push_back(name);
        // The target's own setting wins over the one for all of [sync]: false here with true there
        // means off. A value here that isn't a boolean also hides the general one.
        const Json* officer = t.contains("officer") ? &t["officer"]
                              : sync->contains("officer") ? &(*sync)["officer"]
                                                          : nullptr;
        // One of our targets with officers on is enough to hold back the warning.
        if (officer && officer->is_boolean() && officer->get<bool>()) officer_on = true;
      } else if (!url.empty() && name != WEB_TARGET) {
        const std::string host = host_of(url);
        // A URL that starts with "/" has no host, so the target's name stands in for it. The set
        // lists a host shared by several targets once, in sorted order.
        hosts.insert(host.empty() ? name : host);
      }
    }
  // With no target of ours in the settings nothing is said about officers, since there is no
  // connection to correct.
  if (!ours.empty() && !officer_on)
    out.push_back(Json{
        {"kind", "officer_off"},
        {"level", "warn"},
        {"title", "Officers aren't syncing"},
        {"text",
         "The mod's settings don't switch on officer sync (the setting is \"officer\", not \"officers\"), so officer "
         "changes don't reach the app. Close the game and click Connect on the Setup page to fix it."},
    });
  if (game_running && app_started) {
    // The app's start time is the cutoff: if it started at 12:00:05, a failure stamped 12:00:04
    // counts and one stamped 12:00:05 doesn't. With no targets of ours the count is 0.
    const int64_t n = missed_syncs(*game_dir / MOD_LOG, ours, local_stamp(*app_started));
    if (n > 0)
      out.push_back(Json{
          {"kind", "missed"},
          {"level", "warn"},
          {"title", "Some game updates were missed"},
          {"text", fmt::format("The game sent {} update{} while this app wasn't running, and the mod doesn't send "
                               "them again. Close and reopen the game to catch up: it sends everything when you "
                               "log in.",
                               numbers::thousands(n), n == 1 ? "" : "s")},
      });
  }
  if (!hosts.empty()) {
    const std::vector<std::string> list(hosts.begin(), hosts.end());
    out.push_back(Json{
        {"kind", "targets"},
        {"level", "warn"},
        {"title", "Your game data also goes elsewhere"},
        {"text", fmt::format("The mod also sends your account data to {}, which isn't part of this app. If you "
                             "don't use it, remove its [sync.targets] entry from community_patch_settings.toml in "
                             "the game folder.",
                             text::join(list, ", "))},
        {"hosts", list},
    });
  }
  return out;
}

}  // namespace quenlow::setup
