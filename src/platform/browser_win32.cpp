/*
 * Looks for Edge in two fixed folders and then along PATH, starts programs as processes, and hands
 * web addresses to the shell. The first path that exists wins; nothing is run to check it.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/browser.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/utf16_win32.h"

namespace quenlow::platform {

namespace {

class WinBrowser : public Browser {
 public:
  std::optional<std::filesystem::path> find_app_browser() override {
    for (const wchar_t* p : {L"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
                             L"C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe"}) {
      if (GetFileAttributesW(p) != INVALID_FILE_ATTRIBUTES) return std::filesystem::path(p);
    }
    return find_on_path("msedge");
  }
  bool start(const std::filesystem::path& program, const std::vector<std::string>& args) override {
    return start_process(program, args).has_value();
  }
  bool open_url(const std::string& url) override {
    // ShellExecuteW returns its result code dressed as an HINSTANCE, so it is cast to an integer
    // as wide as a pointer before the comparison.
    const auto r = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", win::widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return r > 32;  // values up to 32 are errors
  }
};

}  // namespace

Browser& system_browser() {
  static WinBrowser browser;
  return browser;
}

std::optional<std::filesystem::path> find_on_path(const std::string& name) {
  const std::string path = env("PATH").value_or("");
  size_t start = 0;
  while (start <= path.size()) {
    // Entries part at semicolons, since a colon belongs to the drive: in "C:\A;D:\B" the ends are
    // 4 and 9.
    const size_t end = std::min(path.find(';', start), path.size());
    const std::string dir = path.substr(start, end - start);
    if (!dir.empty()) {
      // "msedge" is looked up as "msedge.exe"; a name that already carries the extension would get
      // it twice.
      const std::filesystem::path candidate = std::filesystem::path(win::widen(dir)) / win::widen(name + ".exe");
      if (GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace quenlow::platform
