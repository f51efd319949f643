// Reaching a web browser: the one that can show a page as an app window (Microsoft Edge on Windows,
// Chromium elsewhere) and the user's default browser.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quenlow::platform {

class Browser {
 public:
  virtual ~Browser() = default;
  // The executable of the app-mode browser, or nothing when it isn't installed.
  virtual std::optional<std::filesystem::path> find_app_browser() = 0;
  // Starts a program (the browser) and leaves it running; false when it couldn't start.
  virtual bool start(const std::filesystem::path& program, const std::vector<std::string>& args) = 0;
  // Opens the address in the default browser; false when nothing took it.
  virtual bool open_url(const std::string& url) = 0;
};

// The system's browsers. Windows: Edge at "C:\Program Files (x86)\Microsoft\Edge\Application\msedge.exe",
// then under "C:\Program Files", then "msedge" on the search path; the default browser through the shell.
// Elsewhere: "chromium" or "chromium-browser" on the search path; the default browser through xdg-open.
Browser& system_browser();

// The first `name` found in the folders of the PATH variable (with ".exe" added on Windows).
std::optional<std::filesystem::path> find_on_path(const std::string& name);

}  // namespace quenlow::platform
