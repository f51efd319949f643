// Drives and checks the in-game overlay under Wine: plays the game's window, moves it, puts another
// window in front, and waits (with a deadline) until the overlay's widget windows sit where they belong.
//   game | other                 open the stand-in game window ("Vorrakine") or another program's window
//   move L T W H                 move and size the game window
//   front TITLE | close TITLE    bring a window to the front, or close it
//   wait-placed S | wait-hidden S | wait-gone S
//                                wait up to S seconds for the widgets to sit on the game, to be hidden,
//                                or to be gone (the host ended)
//   shot FILE.bmp                the whole screen as a 24-bit bitmap
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "server/overlay.h"
#include "server/overlay_layout.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/utf16_win32.h"

namespace {

using namespace quenlow;
namespace win = quenlow::platform::win;

constexpr const wchar_t* GAME_TITLE = L"Vorrakine";
constexpr const wchar_t* OTHER_TITLE = L"Other program";
bool g_game = false;  // this probe plays the game (bright bands) rather than another program (grey)

LRESULT CALLBACK game_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    // A busy backdrop: bands of colour, like a game scene the widgets must stay readable on.
    const COLORREF bands[] = {RGB(40, 70, 120), RGB(200, 170, 90), RGB(235, 235, 235), RGB(20, 110, 60)};
    for (int i = 0; i < 4; ++i) {
      RECT band{r.left, r.top + (r.bottom - r.top) * i / 4, r.right, r.top + (r.bottom - r.top) * (i + 1) / 4};
      HBRUSH b = CreateSolidBrush(g_game ? bands[i] : RGB(90, 90, 90));
      FillRect(dc, &band, b);
      DeleteObject(b);
    }
    EndPaint(h, &ps);
    return 0;
  }
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

int open_window(const wchar_t* title, int x, int y, int w, int h) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = game_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"QuenlowProbeWindow";
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW, x, y, w, h, nullptr, nullptr,
                              wc.hInstance, nullptr);
  if (!hwnd) return 1;
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

HWND widget(std::string_view name) {
  return FindWindowW(nullptr, win::widen(fmt::format("{} {}", overlay::TITLE, name)).c_str());
}

overlay::Rect rect_of(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return {r.left, r.top, r.right, r.bottom};
}

std::string show(const overlay::Rect& r) { return fmt::format("({}, {}, {}, {})", r.left, r.top, r.right, r.bottom); }

// What is wrong now, or empty when the widgets are as `want` asks.
std::string check(const std::string& want) {
  if (want == "gone") {
    for (auto name : overlay::WIDGETS)
      if (widget(name)) return fmt::format("{} still exists", name);
    return {};
  }
  int found = 0;
  for (auto name : overlay::WIDGETS) {
    HWND w = widget(name);
    if (!w) return fmt::format("no window for {}", name);
    ++found;
    const bool visible = IsWindowVisible(w);
    // The alerts widget shows only once its page reports content; the app panel only when opened.
    const bool should = want == "placed" && name != "alerts" && name != "app";
    if (visible != should) return fmt::format("{} is {}", name, visible ? "visible" : "hidden");
    if (!should) continue;
    HWND game = FindWindowW(nullptr, GAME_TITLE);
    RECT client;
    POINT origin{0, 0};
    if (!game || !GetClientRect(game, &client) || !ClientToScreen(game, &origin)) return "no game window";
    const overlay::Rect area{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    const overlay::Size size = overlay::start_size(name);
    const overlay::Point at = overlay::place(*overlay::default_spot(name), size, area);
    const overlay::Rect expect{at.x, at.y, at.x + size.w, at.y + size.h};
    if (rect_of(w) != expect)
      return fmt::format("{} at {}, expected {} on the game's area {}", name, show(rect_of(w)), show(expect),
                         show(area));
  }
  return found ? "" : "no widgets";
}

int wait_for(const std::string& want, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::string problem;
  for (;;) {
    problem = check(want);
    if (problem.empty()) {
      fmt::print("overlay {}\n", want);
      return 0;
    }
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // polling interval, not a fixed wait
  }
  fmt::print(stderr, "overlay not {} after {}s: {}\n", want, seconds, problem);
  return 1;
}

int shot(const std::string& file) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY);
  BITMAPINFOHEADER bi{};
  bi.biSize = sizeof bi;
  bi.biWidth = w;
  bi.biHeight = h;
  bi.biPlanes = 1;
  bi.biBitCount = 24;
  bi.biCompression = BI_RGB;
  const int stride = (w * 3 + 3) & ~3;
  std::string pixels(static_cast<size_t>(stride) * h, '\0');
  GetDIBits(mem, bmp, 0, h, pixels.data(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof bi;
  fh.bfSize = fh.bfOffBits + static_cast<DWORD>(pixels.size());
  FILE* f = _wfopen(win::widen(file).c_str(), L"wb");
  if (!f) return 1;
  fwrite(&fh, sizeof fh, 1, f);
  fwrite(&bi, sizeof bi, 1, f);
  fwrite(pixels.data(), 1, pixels.size(), f);
  fclose(f);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  auto arg = [&](int i) { return argc > i ? std::string(argv[i]) : std::string(); };
  if (cmd == "game") g_game = true;
  if (cmd == "game") return open_window(GAME_TITLE, 100, 80, 1000, 640);
  if (cmd == "other") return open_window(OTHER_TITLE, 150, 150, 500, 300);
  if (cmd == "move" && argc == 6) {
    HWND game = FindWindowW(nullptr, GAME_TITLE);
    return game && SetWindowPos(game, nullptr, std::stoi(arg(2)), std::stoi(arg(3)), std::stoi(arg(4)),
                                std::stoi(arg(5)), SWP_NOZORDER | SWP_NOACTIVATE)
               ? 0
               : 1;
  }
  if (cmd == "front" || cmd == "close") {
    HWND w = FindWindowW(nullptr, win::widen(arg(2)).c_str());
    if (!w) return 1;
    if (cmd == "close") return PostMessageW(w, WM_CLOSE, 0, 0) ? 0 : 1;
    SetForegroundWindow(w);
    return 0;
  }
  if (cmd.rfind("wait-", 0) == 0 && argc == 3) return wait_for(cmd.substr(5), std::stod(arg(2)));
  if (cmd == "shot" && argc == 3) return shot(arg(2));
  fmt::print(stderr, "usage: quenlow-overlay-probe game|other|move|front|close|wait-placed|wait-hidden|wait-gone|shot\n");
  return 2;
}

#else

int main() {
  fmt::print(stderr, "quenlow-overlay-probe drives the Windows overlay; it does nothing here\n");
  return 0;
}

#endif
