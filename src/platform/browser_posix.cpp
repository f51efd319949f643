/*
 * Finds programs by walking PATH, starts them as child processes and collects them when they end.
 * open_url goes through start() too, so xdg-open is reaped like a browser.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/browser.h"
#include "platform/process.h"
#include "platform/system.h"

namespace quenlow::platform {

namespace {

class PosixBrowser : public Browser {
 public:
  std::optional<std::filesystem::path> find_app_browser() override {
    for (const char* name : {"chromium", "chromium-browser"})
      if (auto p = find_on_path(name)) return p;
    return std::nullopt;
  }
  bool start(const std::filesystem::path& program, const std::vector<std::string>& args) override {
    const auto pid = start_process(program, args);
    if (!pid) return false;
    // Nobody waits for a browser we open: reap it when it ends, or it stays a zombie while we run.
    std::thread([pid = static_cast<pid_t>(*pid)] {
      int status = 0;
      // A signal can interrupt the wait with EINTR; without the retry the child would stay
      // unreaped.
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return true;
  }
  bool open_url(const std::string& url) override {
    auto opener = find_on_path("xdg-open");
    // True means xdg-open was started, not that a page appeared.
    return opener && start(*opener, {url});
  }
};

}  // namespace

Browser& system_browser() {
  static PosixBrowser browser;
  return browser;
}

std::optional<std::filesystem::path> find_on_path(const std::string& name) {
  const std::string path = env("PATH").value_or("");
  size_t start = 0;
  while (start <= path.size()) {
    // The last folder has no colon after it, so npos is cut to the length: "/bin:/usr/bin" gives
    // ends 4 and 13, then start 14 stops the loop.
    const size_t end = std::min(path.find(':', start), path.size());
    const std::string dir = path.substr(start, end - start);
    // An empty entry, which POSIX shells take as the current folder, is skipped.
    if (!dir.empty()) {
      const std::filesystem::path candidate = std::filesystem::path(dir) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace quenlow::platform
