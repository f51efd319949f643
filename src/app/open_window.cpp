/*
 * Brings the dashboard onto the screen: it raises a window that is already open, else starts a
 * window process, else opens a browser. The browser() function picks who does the opening, so test
 * runs and systems without a display take the same path without starting anything. A started
 * window process is watched on a thread by window_fallback, and the future open_window returns
 * becomes ready when that watch ends.
 */
#include "app/open_window.h"

#include <spdlog/spdlog.h>

#include <atomic>

#include "app/appwindow.h"
#include "base/crash.h"
#include "base/settings.h"
#include "platform/desktop.h"
#include "platform/system.h"
#include "platform/window.h"
#include "util/files.h"

namespace quenlow::launcher {

namespace {

// Test runs must never start a real browser: this one says in the log what it would have done.
class LoggingBrowser : public platform::Browser {
 public:
  // Looks up the real browser, so that the log shows the command a normal run would use.
  std::optional<std::filesystem::path> find_app_browser() override { return platform::system_browser().find_app_browser(); }
  bool start(const std::filesystem::path& program, const std::vector<std::string>& args) override {
    std::string line = files::utf8(program);
    for (const auto& a : args) line += " " + a;
    spdlog::info("Test run: not starting {}", line);
    return true;
  }
  bool open_url(const std::string& url) override {
    spdlog::info("Test run: not opening {} in the default browser", url);
    return true;
  }
};

// Without a display (a server, a root shell) no browser can show anything: say so once, plainly,
// instead of starting one that fails.
class NoDisplayBrowser : public platform::Browser {
 public:
  std::optional<std::filesystem::path> find_app_browser() override { return std::nullopt; }
  bool start(const std::filesystem::path& program, const std::vector<std::string>&) override {
    say("");
    return true;
  }
  // Reports success although nothing opens, which keeps open_edge from logging an error.
  bool open_url(const std::string& url) override {
    say(url);
    return true;
  }

 private:
  void say(const std::string& url) {
    // Checks and sets the flag in one step, so two threads can't both write the message.
    if (said_.exchange(true)) return;
    spdlog::info("No display here, so no browser is opened{}: open the dashboard from a browser on this computer",
                 url.empty() ? std::string() : " for " + url);
  }
  std::atomic<bool> said_{false};
};

}  // namespace

platform::Browser& browser() {
  static LoggingBrowser logging;
  static NoDisplayBrowser no_display;
  // Tested before the display, so test runs get the logging browser on machines without one too.
  if (platform::env("HL_TEST_HOOKS").value_or("") == "1") return logging;
  if (!platform::has_display()) return no_display;
  return platform::system_browser();
}

std::optional<std::filesystem::path> find_edge(platform::Browser& b) { return b.find_app_browser(); }

void open_edge(const std::string& url, platform::Browser& b) {
  if (const auto edge = find_edge(b)) {
    if (b.start(*edge, {"--app=" + url, "--window-size=1500,950"})) return;
    spdlog::warn("Couldn't start {}; opening the default browser", files::utf8(*edge));
  }
  if (!b.open_url(url)) spdlog::error("Couldn't open {} in a browser", url);
}

void window_fallback(platform::StartedProcess& process, const std::string& url, platform::Browser& b,
                     std::chrono::milliseconds wait) {
  const auto code = process.wait_exit(wait);
  // No exit code means the process is still running after the wait, which counts as success. An
  // exit code of 3, from a window that failed, goes on to the browser.
  if (!code || *code == 0) return;  // the window is up, or the player closed it at once
  spdlog::error("The app window couldn't open (exit {}); using an Edge window instead. See window.log.", *code);
  open_edge(url, b);
}

std::shared_future<void> open_window(const std::string& url, platform::Browser& b) {
  if (appwindow::focus_existing()) {
    spdlog::info("Window already open; brought it to the front.");
    return {};
  }
  const Json settings = settings::load();
  const auto mode = settings.find("window_mode");
  // Any value but "edge", or none at all, tries the native window first.
  if (mode == settings.end() || *mode != "edge") {
    try {
      if (const auto why = platform::webview_unavailable_reason()) {
        spdlog::warn("No native app window ({}); using an Edge window instead", *why);
      } else {
        const auto cmd = appwindow::window_cmd();
        // Shared with the watching thread, which goes on after this function has returned.
        std::shared_ptr<platform::StartedProcess> process = platform::start_background(cmd.program, cmd.args);
        if (!process) throw std::runtime_error("couldn't start " + files::utf8(cmd.program));
        auto done = std::make_shared<std::promise<void>>();
        std::shared_future<void> watching = done->get_future().share();
        // The browser is captured by reference, so it must outlive the thread; those from
        // browser() last as long as the process.
        crash::spawn("window start", [process, done, url, &b] {
          struct Done {
            std::promise<void>& p;
            // Runs whether window_fallback returns or throws, so a waiting caller wakes as soon as
            // the watch ends.
            ~Done() { p.set_value(); }
          } mark{*done};
          window_fallback(*process, url, b);
        });
        return watching;
      }
    } catch (const std::exception&) {
      spdlog::error("Native window failed; using an Edge window: {}", crash::describe(std::current_exception()));
    }
  }
  // Reached in "edge" mode, without a usable web view and after a failed start. The empty future
  // tells the caller there is nothing to wait for.
  open_edge(url, b);
  return {};
}

}  // namespace quenlow::launcher
