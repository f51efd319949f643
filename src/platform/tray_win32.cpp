#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/threads.h"
#include "platform/tray.h"
#include "platform/utf16_win32.h"

namespace quenlow::platform {

namespace {

// The hidden window that owns the icon. Tests find it by this class name.
constexpr wchar_t kTrayClass[] = L"QuenlowTrayWindow";
constexpr UINT kIconMessage = WM_APP + 1;  // the icon's mouse and balloon events
constexpr UINT kNotify = WM_APP + 2;       // lParam: a Notice*, owned by the message
constexpr UINT kState = WM_APP + 3;        // lParam: a State*, owned by the message
constexpr UINT kStop = WM_APP + 4;
constexpr UINT kIconId = 1;

struct Notice {
  std::wstring title, text;
};
struct State {
  bool warning;
  std::wstring tooltip;
};

template <size_t N>
void copy_text(wchar_t (&to)[N], const std::wstring& from) {
  const size_t n = std::min(from.size(), N - 1);
  std::copy_n(from.begin(), n, to);
  to[n] = L'\0';
}

// Lives on the tray thread; other threads only post messages to its window.
struct TrayThread {
  TrayEvents events;
  std::filesystem::path icon_file;
  std::wstring tooltip;
  HWND hwnd = nullptr;
  HICON app_icon = nullptr;
  HICON warning_icon = nullptr;
  bool own_app_icon = false;
  bool warning = false;
  UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");

  NOTIFYICONDATAW base() const {
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = hwnd;
    nid.uID = kIconId;
    return nid;
  }

  bool add() {
    NOTIFYICONDATAW nid = base();
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = kIconMessage;
    nid.hIcon = warning ? warning_icon : app_icon;
    copy_text(nid.szTip, tooltip);
    return Shell_NotifyIconW(NIM_ADD, &nid) != 0;
  }

  void remove() {
    NOTIFYICONDATAW nid = base();
    Shell_NotifyIconW(NIM_DELETE, &nid);
  }

  void show_menu() {
    if (!events.menu) return;
    const auto items = events.menu();
    HMENU menu = CreatePopupMenu();
    for (const auto& item : items) {
      if (item.separator()) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        continue;
      }
      UINT flags = MF_STRING;
      if (!item.enabled) flags |= MF_GRAYED;
      if (item.checked) flags |= MF_CHECKED;
      AppendMenuW(menu, flags, static_cast<UINT_PTR>(item.id), win::widen(item.text).c_str());
      if (item.bold) SetMenuDefaultItem(menu, static_cast<UINT>(item.id), FALSE);
    }
    POINT pt{};
    GetCursorPos(&pt);
    // Without the foreground the menu wouldn't close when the user clicks elsewhere.
    SetForegroundWindow(hwnd);
    TrackPopupMenuEx(menu, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, pt.x, pt.y, hwnd, nullptr);
    PostMessageW(hwnd, WM_NULL, 0, 0);
    DestroyMenu(menu);
  }

  LRESULT handle(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == taskbar_created && taskbar_created != 0) {
      add();  // the shell restarted and forgot the icon
      return 0;
    }
    switch (msg) {
      case kIconMessage:
        switch (LOWORD(lp)) {
          case WM_LBUTTONUP:
          case NIN_BALLOONUSERCLICK:
            if (events.clicked) events.clicked();
            break;
          case WM_RBUTTONUP:
          case WM_CONTEXTMENU:
            show_menu();
            break;
        }
        return 0;
      case WM_COMMAND:
        if (HIWORD(wp) == 0 && events.chosen) events.chosen(LOWORD(wp));
        return 0;
      case kNotify: {
        std::unique_ptr<Notice> notice(reinterpret_cast<Notice*>(lp));
        NOTIFYICONDATAW nid = base();
        nid.uFlags = NIF_INFO;
        copy_text(nid.szInfoTitle, notice->title);
        copy_text(nid.szInfo, notice->text);
        nid.dwInfoFlags = NIIF_INFO;
        nid.uTimeout = 8000;
        Shell_NotifyIconW(NIM_MODIFY, &nid);
        return 0;
      }
      case kState: {
        std::unique_ptr<State> state(reinterpret_cast<State*>(lp));
        warning = state->warning;
        tooltip = state->tooltip;
        NOTIFYICONDATAW nid = base();
        nid.uFlags = NIF_ICON | NIF_TIP;
        nid.hIcon = warning ? warning_icon : app_icon;
        copy_text(nid.szTip, tooltip);
        Shell_NotifyIconW(NIM_MODIFY, &nid);
        return 0;
      }
      case kStop:
        remove();
        DestroyWindow(hwnd);
        return 0;
      case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
};

LRESULT CALLBACK tray_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    reinterpret_cast<TrayThread*>(cs->lpCreateParams)->hwnd = hwnd;
  }
  auto* t = reinterpret_cast<TrayThread*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!t) return DefWindowProcW(hwnd, msg, wp, lp);
  try {
    return t->handle(msg, wp, lp);
  } catch (...) {
    return 0;  // an error must not cross the system's frames; the callbacks log their own
  }
}

class WinTrayIcon : public TrayIcon {
 public:
  void start(const std::filesystem::path& icon_file, const std::string& tooltip, TrayEvents events) override {
    auto ready = std::make_shared<std::promise<HWND>>();
    auto result = ready->get_future();
    auto state = std::make_shared<TrayThread>();
    state->events = std::move(events);
    state->icon_file = icon_file;
    state->tooltip = win::widen(tooltip);
    std::thread([state, ready] { run(state, *ready); }).detach();
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
      throw std::runtime_error("the tray didn't come up within 10 seconds");
    hwnd_ = result.get();  // throws what the tray thread failed with
  }

  bool notify(const std::string& title, const std::string& text) override {
    auto* n = new Notice{win::widen(title), win::widen(text)};
    return post(kNotify, n);
  }

  bool set_state(bool warning, const std::string& tooltip) override {
    auto* s = new State{warning, win::widen(tooltip)};
    return post(kState, s);
  }

  bool stop() override {
    if (!hwnd_) return false;
    const bool ok = PostMessageW(hwnd_, kStop, 0, 0) != 0;
    hwnd_ = nullptr;
    return ok;
  }

 private:
  template <class T>
  bool post(UINT msg, T* payload) {
    if (hwnd_ && PostMessageW(hwnd_, msg, 0, reinterpret_cast<LPARAM>(payload))) return true;
    delete payload;
    return false;
  }

  static void run(std::shared_ptr<TrayThread> t, std::promise<HWND>& ready) {
    set_thread_name("tray");
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    try {
      HINSTANCE instance = GetModuleHandleW(nullptr);
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = tray_proc;
      wc.hInstance = instance;
      wc.lpszClassName = kTrayClass;
      RegisterClassExW(&wc);
      // A real (never shown) window rather than a message-only one: the menu needs the foreground.
      if (!CreateWindowExW(WS_EX_TOOLWINDOW, kTrayClass, L"Quenlow tray", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           instance, t.get()))
        throw std::runtime_error("couldn't create the tray window: " + win::error_text(GetLastError()));
      std::error_code ec;
      if (std::filesystem::exists(t->icon_file, ec)) {
        t->app_icon = static_cast<HICON>(LoadImageW(nullptr, t->icon_file.c_str(), IMAGE_ICON,
                                                    GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                    LR_LOADFROMFILE));
        t->own_app_icon = t->app_icon != nullptr;
      }
      if (!t->app_icon) t->app_icon = LoadIconW(nullptr, IDI_APPLICATION);
      t->warning_icon = LoadIconW(nullptr, IDI_WARNING);
      if (!t->add()) {
        DestroyWindow(t->hwnd);
        throw std::runtime_error("the notification area refused the icon");
      }
      ready.set_value(t->hwnd);
    } catch (...) {
      ready.set_exception(std::current_exception());
      if (SUCCEEDED(com)) CoUninitialize();
      return;
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (t->own_app_icon) DestroyIcon(t->app_icon);
    if (SUCCEEDED(com)) CoUninitialize();
  }

  HWND hwnd_ = nullptr;  // the tray window once up; set by start, cleared by stop (the launcher's threads)
};

}  // namespace

std::unique_ptr<TrayIcon> make_tray_icon() { return std::make_unique<WinTrayIcon>(); }

}  // namespace quenlow::platform
