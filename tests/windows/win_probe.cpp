// Looks at and pokes the app's windows from outside, for scripts/windows-window-test.sh under Wine.
//   win_probe wait-window TITLE MS   prints "x y w h" of the first visible top-level window titled TITLE
//   win_probe count TITLE            prints how many visible top-level windows have that title
//   win_probe close TITLE            asks that window to close (WM_CLOSE)
//   win_probe wait-tray MS           waits for the tray's hidden window
//   win_probe tray-menu-quit MS      opens the tray menu as a right-click would and picks its last item
//                                    (Quit) with the keyboard; prints how Quit was chosen
// Exit code 0 on success, 1 when the deadline passed.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr wchar_t kTrayClass[] = L"QuenlowTrayWindow";
constexpr UINT kIconMessage = WM_APP + 1;
constexpr WPARAM kQuit = 4;

struct Search {
  std::wstring title;
  HWND first = nullptr;
  int count = 0;
};

BOOL CALLBACK each(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  if (!IsWindowVisible(hwnd)) return TRUE;
  wchar_t title[257] = {};
  GetWindowTextW(hwnd, title, 256);
  if (s->title != title) return TRUE;
  if (!s->first) s->first = hwnd;
  ++s->count;
  return TRUE;
}

Search search(const std::wstring& title) {
  Search s{title};
  EnumWindows(each, reinterpret_cast<LPARAM>(&s));
  return s;
}

// Polls until `ready` or the deadline.
template <class F>
bool until(int ms, F ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::wstring wide(const char* s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
  w.resize(static_cast<size_t>(n) - 1);
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string cmd = argv[1];
  const int ms = argc > 3 ? std::atoi(argv[3]) : (argc > 2 ? std::atoi(argv[2]) : 0);
  if (cmd == "wait-window") {
    Search s;
    if (!until(ms, [&] { return (s = search(wide(argv[2]))).first != nullptr; })) return 1;
    RECT r{};
    GetWindowRect(s.first, &r);
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    return 0;
  }
  if (cmd == "count") {
    std::printf("%d\n", search(wide(argv[2])).count);
    return 0;
  }
  if (cmd == "close") {
    const HWND w = search(wide(argv[2])).first;
    return w && PostMessageW(w, WM_CLOSE, 0, 0) ? 0 : 1;
  }
  if (cmd == "wait-tray") return until(ms, [] { return FindWindowW(kTrayClass, nullptr) != nullptr; }) ? 0 : 1;
  if (cmd == "tray-menu-quit") {
    const HWND tray = FindWindowW(kTrayClass, nullptr);
    if (!tray) return 1;
    PostMessageW(tray, kIconMessage, 1, WM_RBUTTONUP);
    HWND menu = nullptr;
    if (until(ms, [&] { return (menu = FindWindowW(L"#32768", nullptr)) != nullptr && IsWindowVisible(menu); })) {
      // Up from no selection lands on the last item.
      PostMessageW(menu, WM_KEYDOWN, VK_UP, 0);
      PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
      if (until(3000, [&] { return !IsWindow(tray); })) {
        std::printf("menu\n");
        return 0;
      }
    }
    // The menu didn't take the keys (or didn't open): pick Quit the way the menu reports a choice.
    PostMessageW(tray, WM_COMMAND, kQuit, 0);
    std::printf("command\n");
    return until(ms, [&] { return !IsWindow(tray); }) ? 0 : 1;
  }
  return 2;
}
