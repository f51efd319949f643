// How the main process shows the app: the native window process when it can, else Microsoft Edge's app
// mode (Chromium's off Windows), else the default browser.
#pragma once

#include <chrono>
#include <future>
#include <optional>
#include <string>

#include "platform/browser.h"
#include "platform/process.h"

namespace quenlow::launcher {

// The browsers this run uses: the system's; in test runs (HL_TEST_HOOKS=1) one that only logs what it
// would open ("Test run: not starting ..."), so tests never start a browser; and where there is no
// display, one that says so once in the log instead of starting a browser that can't show anything.
platform::Browser& browser();

// The app-mode browser's executable (Edge on Windows), or nothing.
std::optional<std::filesystem::path> find_edge(platform::Browser& b = browser());

// Opens the dashboard at `url` in an app-mode browser window ("--app=<url>", "--window-size=1500,950"),
// or in the default browser when there is none.
void open_edge(const std::string& url, platform::Browser& b = browser());

// Watches a window process that was just started: when it ends with a non-zero code within `wait`, the
// dashboard opens in Edge instead.
void window_fallback(platform::StartedProcess& process, const std::string& url, platform::Browser& b = browser(),
                     std::chrono::milliseconds wait = std::chrono::seconds(10));

// Brings the open window to the front, or starts a window process (or Edge when the native window can't
// be made or the setting `window_mode` is "edge"). Gives a future that ends with the thread watching a
// newly started window process; an invalid one otherwise.
std::shared_future<void> open_window(const std::string& url, platform::Browser& b = browser());

}  // namespace quenlow::launcher
