// Finding the game folder: the stored choice, the launcher's records, the usual spots, a drive scan.
#include <system_error>

#include "base/settings.h"
#include "platform/game_setup.h"
#include "platform/system.h"
#include "setup/setup.h"
#include "util/files.h"
#include "util/text.h"

namespace quenlow::setup {

namespace {

// Blanks, then double quotes, off both ends.
std::string trim_quotes(std::string_view s) {
  // The outer blanks have to go first, or a quote followed by a space would stay. Blanks inside
  // the quotes are kept.
  std::string_view t = text::trim_view(s);
  while (!t.empty() && t.front() == '"') t.remove_prefix(1);
  while (!t.empty() && t.back() == '"') t.remove_suffix(1);
  return std::string(t);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Invalid UTF-8 bytes become U+FFFD, as a tolerant reader would.
std::string utf8_replaced(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    // The lead byte gives the sequence length; 0 marks a byte that can't start one. Two-byte leads
    // below 0xC2 are refused because they would only spell ASCII in a longer form, and a sequence
    // running past the end is refused before its bytes are read.
    const auto c = static_cast<unsigned char>(in[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool good = len > 0 && i + len <= in.size() && !(len == 2 && c < 0xC2);
    for (size_t k = 1; good && k < len; ++k) good = (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
    if (good) {
      out.append(in.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      // Moves on by one byte, not by the expected length, so good text after a broken sequence
      // survives: E2 41 gives U+FFFD and then "A".
      ++i;
    }
  }
  return out;
}

bool contains_ci(std::string_view hay, std::string_view needle) {
  return text::lower(hay).find(text::lower(needle)) != std::string::npos;
}

// The first prime.exe at any depth below `dir`, folders in name order; unreadable folders skipped.
std::optional<fs::path> find_below(const fs::path& dir, int depth) {
  if (depth > 32) return std::nullopt;  // a loop of junctions can't be followed for ever
  std::error_code ec;
  std::vector<fs::path> folders;
  bool here = false;
  // An error while opening or stepping ends this listing without throwing, and what was gathered
  // so far is still used. The checks on single entries use e2, so one unreadable entry doesn't
  // stop the loop.
  for (fs::directory_iterator it(dir, ec), stop; !ec && it != stop; it.increment(ec)) {
    std::error_code e2;
    // The name is lowered before the comparison, so GAME_EXE has to be in lower case to match.
    const std::string leaf = text::lower(files::utf8(it->path().filename()));
    if (leaf == GAME_EXE && it->is_regular_file(e2)) here = true;
    else if (it->is_directory(e2) && !it->is_symlink(e2)) folders.push_back(it->path());
  }
  // The whole folder is listed before any descent, so an executable here wins over one deeper
  // down.
  if (here) return dir;
  std::sort(folders.begin(), folders.end());
  for (const fs::path& f : folders)
    if (auto hit = find_below(f, depth + 1)) return hit;
  return std::nullopt;
}

}  // namespace

bool is_game_dir(const fs::path& dir) {
  // An empty path joined with GAME_EXE would be looked up in the current directory.
  if (dir.empty()) return false;
  std::error_code ec;
  return fs::exists(dir / GAME_EXE, ec);
}

// Gives the folders the launcher may live in, the local app data folder first and then those named
// by the uninstall entries. None is checked for existence; launcher_game_paths skips a folder
// whose settings file can't be read.
std::vector<fs::path> launcher_dirs() {
  std::vector<fs::path> found;
  if (auto local = platform::env("LOCALAPPDATA"); local && !local->empty())
    found.push_back(files::from_utf8(*local) / "Vorrakine");
  if (platform::has_registry()) {
    using platform::RegistryRoot;
    const std::pair<RegistryRoot, const char*> keys[] = {
        {RegistryRoot::current_user, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
        {RegistryRoot::local_machine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
        {RegistryRoot::local_machine, "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
    };
    for (const auto& [root, key] : keys) {
      const auto value = platform::registry_text(root, std::string(key) + "\\Vorrakine", "UninstallString");
      if (!value) continue;
      // The value names the uninstaller's file, so its parent is the launcher's folder.
      const std::string file = trim_quotes(*value);
      if (!file.empty()) found.push_back(files::from_utf8(file).parent_path());
    }
  }
  std::vector<fs::path> out;
  std::vector<std::string> seen;
  for (const fs::path& p : found) {
    // Paths that differ only in letter case count as one; the first spelling and its place in the
    // order are kept.
    const std::string key = text::lower(files::utf8(p));
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    out.push_back(p);
  }
  return out;
}

// Collects the values in the order of the folders and then of the lines. They are only candidates:
// find_game_dir still checks each with is_game_dir.
std::vector<fs::path> launcher_game_paths(const std::vector<fs::path>& dirs) {
  std::vector<fs::path> out;
  for (const fs::path& dir : dirs) {
    const auto raw = files::read(dir / LAUNCHER_SETTINGS);
    if (!raw) continue;
    const std::string content = utf8_replaced(*raw);
    size_t start = 0;
    while (start <= content.size()) {
      size_t nl = content.find_first_of("\r\n", start);
      if (nl == std::string::npos) nl = content.size();
      const std::string_view line(content.data() + start, nl - start);
      // Start moves on before any of the checks below can continue, or the loop would stay on the
      // same line. After the last line it becomes size + 1, which ends the loop.
      start = nl + 1;
      // A CR LF pair is one line break, so both characters are skipped.
      if (nl < content.size() && content[nl] == '\r' && nl + 1 < content.size() && content[nl + 1] == '\n') ++start;
      // "<key>GAME_PATH = <value>", where the key (before the first "=") doesn't mention TEMP.
      const size_t eq = line.find('=');
      if (eq == std::string_view::npos) continue;
      std::string_view key = line.substr(0, eq);
      while (!key.empty() && is_blank(key.back())) key.remove_suffix(1);
      // The key only has to end in the nine characters GAME_PATH, so "live_GAME_PATH" fits and
      // "GAME_PATH_OLD" doesn't. This test minds letter case; the TEMP test below doesn't, so
      // "temp_GAME_PATH" is dropped.
      if (key.size() < 9 || key.substr(key.size() - 9) != "GAME_PATH") continue;
      if (text::upper(line.substr(0, eq)).find("TEMP") != std::string::npos) continue;
      const std::string value = trim_quotes(line.substr(eq + 1));
      if (!value.empty()) out.push_back(files::from_utf8(value));
    }
  }
  return out;
}

std::vector<fs::path> launcher_game_paths() { return launcher_game_paths(launcher_dirs()); }

// Each drive must end with its separator, since the names are joined as plain text: "C:/" and
// "Games" give "C:/Games". All the folders of one drive come before those of the next.
std::vector<fs::path> scan_roots(const std::vector<std::string>& drives) {
  std::vector<fs::path> out;
  for (const std::string& drive : drives)
    for (const char* root : {"Games", "Program Files", "Program Files (x86)", "Pellmoor"})
      out.push_back(files::from_utf8(drive + root));
  return out;
}

// Only folders directly under a root with the game's name in theirs are searched in depth, which
// keeps the scan from walking everything installed. Roots are tried in the order given, and one
// that doesn't exist simply lists nothing.
std::optional<fs::path> scan_for_game(const std::vector<fs::path>& roots) {
  for (const fs::path& root : roots) {
    std::error_code ec;
    std::vector<fs::path> titles;
    for (fs::directory_iterator it(root, ec), stop; !ec && it != stop; it.increment(ec)) {
      std::error_code e2;
      if (it->is_directory(e2) && contains_ci(files::utf8(it->path().filename()), "Vorrakine"))
        titles.push_back(it->path());
    }
    std::sort(titles.begin(), titles.end());
    for (const fs::path& t : titles)
      if (auto hit = find_below(t, 0)) return hit;
  }
  return std::nullopt;
}

// Goes from the player's stored choice to the costliest search and stops at the first folder that
// holds the game. A stored folder that no longer does is passed over, not reported. The scan's
// result needs no further check, as find_below has already seen the executable there.
std::optional<fs::path> find_game_dir() {
  const Json stored = settings::load().value("game_dir", Json());
  if (stored.is_string() && is_game_dir(files::from_utf8(stored.get<std::string>())))
    return files::from_utf8(stored.get<std::string>());
  for (const fs::path& p : launcher_game_paths())
    if (is_game_dir(p)) return p;
  for (const std::string_view c : CANDIDATES)
    if (is_game_dir(files::from_utf8(c))) return files::from_utf8(c);
  // No drive list on a PC without drives (POSIX) means nothing to scan; one that can't be had
  // falls back to the two usual drives.
  const auto drives = platform::drive_roots();
  return scan_for_game(scan_roots(drives ? *drives : std::vector<std::string>{"C:/", "D:/"}));
}

}  // namespace quenlow::setup
