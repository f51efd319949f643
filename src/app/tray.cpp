/*
 * Drives the tray icon: its hover text, its menu and what happens on a click. The menu is built
 * anew each time it opens, from the last sync time and the overlay state that the launcher's
 * callbacks report. Choices run on threads of their own, so a slow callback doesn't hold up the
 * icon. A mutex guards whether the icon is up, and notices and warnings reach the icon only
 * between a successful start() and stop().
 */
#include "app/tray.h"

#include <spdlog/spdlog.h>

#include <cstdio>

#include "base/crash.h"
#include "base/paths.h"

namespace quenlow::tray {

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long days_from_civil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day within the March-based year: 1 March gives 0 and 1 January gives 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days, and the last number moves day 0 to 1970-01-01. That date
  // gives era 4 and day 135080 in it: 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// "YYYY-MM-DD[T ]HH:MM[:SS[.ffffff]][Z|±HH:MM]" as Unix seconds; no offset counts as UTC.
std::optional<long long> parse_iso(const std::string& s) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, used = 0;
  char sep = 0;
  // All six values must be read; %n isn't counted but tells where the optional seconds or offset
  // begin.
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d%c%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi, &used) != 6) return std::nullopt;
  if ((sep != 'T' && sep != ' ') || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59) return std::nullopt;
  size_t i = static_cast<size_t>(used);
  if (i < s.size() && s[i] == ':') {
    if (i + 2 >= s.size() + 0 || !isdigit(static_cast<unsigned char>(s[i + 1])) ||
        !isdigit(static_cast<unsigned char>(s[i + 2])))
      return std::nullopt;
    sec = (s[i + 1] - '0') * 10 + (s[i + 2] - '0');
    i += 3;
    if (i < s.size() && s[i] == '.') {
      ++i;
      const size_t start = i;
      while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) ++i;
      // A point needs at least one digit after it; the fraction itself is dropped.
      if (i == start) return std::nullopt;
    }
  }
  long long offset = 0;
  if (i < s.size()) {
    if (s[i] == 'Z' && i + 1 == s.size()) {
      ++i;
    } else if (s[i] == '+' || s[i] == '-') {
      int oh = 0, om = 0, n = 0;
      // Nothing may follow the offset, so the characters read must reach the end of the text.
      if (std::sscanf(s.c_str() + i + 1, "%2d:%2d%n", &oh, &om, &n) != 2 || i + 1 + n != s.size()) return std::nullopt;
      offset = (oh * 3600LL + om * 60LL) * (s[i] == '-' ? -1 : 1);
      i = s.size();
    } else {
      return std::nullopt;
    }
  }
  if (sec > 59) return std::nullopt;
  // The offset is subtracted to get UTC: 12:00+02:00 becomes 10:00.
  return days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600LL + mi * 60LL +
         sec - offset;
}

// The first `n` characters of UTF-8 text (whole characters, not bytes).
std::string first_chars(const std::string& s, size_t n) {
  size_t count = 0, i = 0;
  while (i < s.size() && count < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many bytes the character takes, which assumes valid UTF-8. If the
    // last character is cut short, i can pass the end, hence the min below.
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++count;
  }
  return s.substr(0, std::min(i, s.size()));
}

size_t char_count(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

std::string sync_label(const std::optional<std::string>& synced_at, std::chrono::system_clock::time_point now) {
  if (!synced_at || synced_at->empty()) return "No game sync yet";
  const auto at = parse_iso(*synced_at);
  if (!at) return "No game sync yet";
  const long long now_s = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // A sync time ahead of this clock counts as zero seconds ago and reads "just now".
  const long long s = std::max(0LL, now_s - *at);
  if (s < 60) return "Last sync: just now";
  if (s < 3600) return fmt::format("Last sync: {} min ago", s / 60);
  // Hours run up to 48, so 90000 seconds give "25 h 0 min ago" and the day form below starts at 2,
  // where the plural fits.
  if (s < 172800) return fmt::format("Last sync: {} h {} min ago", s / 3600, (s % 3600) / 60);
  return fmt::format("Last sync: {} days ago", s / 86400);
}

std::string tooltip(const std::optional<std::string>& warning) {
  std::string text = fmt::format("{}: {}", paths::APP_NAME, warning ? *warning : std::string("running, syncing"));
  // Windows cuts hover texts at 63 characters; cut them ourselves so the end shows it.
  if (char_count(text) > 63) text = first_chars(text, 62) + "\u2026";
  return text;
}

std::vector<platform::TrayMenuItem> menu(const std::string& sync_line, bool overlay_on) {
  return {
      {OPEN, fmt::format("Open {}", paths::APP_NAME), true, true, false},
      {LAST_SYNC, sync_line, false, false, false},
      {},
      {OVERLAY, "Overlay in the game", false, true, overlay_on},
      {},
      {QUIT, "Quit (stops syncing)", false, true, false},
  };
}

AppTray::AppTray(launcher::TrayCallbacks callbacks, std::unique_ptr<platform::TrayIcon> icon,
                 std::filesystem::path icon_file)
    : cb_(std::move(callbacks)), icon_(std::move(icon)), icon_file_(std::move(icon_file)) {}

AppTray::~AppTray() = default;

void AppTray::start() {
  // Without an icon up_ stays false, which also keeps the other methods from using the null
  // pointer.
  if (!icon_) return;
  try {
    platform::TrayEvents events;
    events.menu = [this] { return open_menu(); };
    events.chosen = [this](int id) { choose(id); };
    events.clicked = [this] { click(); };
    // Called without mutex_, because a menu event may arrive before it returns and open_menu()
    // takes that mutex. The events hold `this`, so this object must outlive them.
    icon_->start(icon_file_, tooltip(std::nullopt), std::move(events));
    std::lock_guard lock(mutex_);
    up_ = true;
    spdlog::info("Tray icon is up");
  } catch (const std::exception&) {
    spdlog::error("Tray icon failed: {}", crash::describe(std::current_exception()));
  }
}

void AppTray::stop() {
  std::lock_guard lock(mutex_);
  if (!up_) return;
  // Cleared first, so a second stop() does nothing even when the icon failed to stop.
  up_ = false;
  if (!icon_->stop()) spdlog::error("Tray update failed: couldn't stop the tray");
}

void AppTray::notify(const std::string& title, const std::string& text) {
  std::lock_guard lock(mutex_);
  if (!up_) return;
  if (!icon_->notify(title, text)) spdlog::error("Tray update failed: couldn't show a notice");
}

void AppTray::warn(const std::optional<std::string>& text) {
  std::lock_guard lock(mutex_);
  warning_ = text;
  if (!up_) return;
  if (!icon_->set_state(text.has_value(), tooltip(text))) spdlog::error("Tray update failed: couldn't set the warning");
}

std::vector<platform::TrayMenuItem> AppTray::open_menu() {
  std::string line = "No game sync yet";
  // Each lookup has its own try, so the menu still opens when one fails: the sync line keeps its
  // default and the overlay shows as off. An unset callback throws as well and ends the same way.
  try {
    line = sync_label(cb_.last_sync(), std::chrono::system_clock::now());
  } catch (const std::exception&) {
  }
  bool on = false;
  try {
    const Json state = cb_.overlay_state();
    on = state.is_object() && state.value("on", false) == true;
  } catch (const std::exception&) {
  }
  {
    std::lock_guard lock(mutex_);
    // Remembered so that choose() reverses what the user saw in the menu: shown as on, the choice
    // asks for off, even if the state has changed since.
    overlay_shown_on_ = on;
  }
  return menu(line, on);
}

void AppTray::choose(int id) {
  switch (id) {
    case OPEN:
      act(cb_.open);
      break;
    case OVERLAY: {
      bool shown_on = false;
      {
        std::lock_guard lock(mutex_);
        shown_on = overlay_shown_on_;
      }
      act([toggle = cb_.overlay_toggle, on = !shown_on] { toggle(on); });
      break;
    }
    case QUIT:
      act(cb_.quit);
      break;
    // The last sync line has no action and ends up here.
    default:
      break;
  }
}

void AppTray::click() { act(cb_.open); }

// An empty callback is ignored. Since each action gets a thread, two quick choices can run at the
// same time. Exceptions end in the log.
void AppTray::act(std::function<void()> fn) {
  if (!fn) return;
  crash::spawn("tray action", [fn = std::move(fn)] {
    try {
      fn();
    } catch (const std::exception&) {
      spdlog::error("Tray action failed: {}", crash::describe(std::current_exception()));
    }
  });
}

}  // namespace quenlow::tray
