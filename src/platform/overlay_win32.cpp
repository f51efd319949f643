// The overlay on Windows: the game's window found through its process, and the host's widget windows.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/overlay.h"
#include "platform/utf16_win32.h"
#include "platform/webview2_win32.h"

namespace quenlow::platform::overlay {

namespace {

// The two casts carry null across as 0, so "no window" means the same on both sides.
HWND hwnd_of(Window w) { return reinterpret_cast<HWND>(w); }
Window window_of(HWND h) { return reinterpret_cast<Window>(h); }

// A user32/dwmapi function that older systems lack, looked up once.
template <typename Fn>
Fn proc(const wchar_t* dll, const char* name) {
  // A module already loaded is used as it is; one loaded here is never freed, so the function
  // pointers stay valid for callers that keep them in statics.
  HMODULE m = GetModuleHandleW(dll);
  if (!m) m = LoadLibraryW(dll);
  return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

// The lower-cased file name of the program that owns the window, or an empty string when the
// process can't be opened or asked.
std::string exe_of(HWND h) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  // Limited access is enough to ask for the image name, and is granted for more processes than
  // full query access.
  HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!p) return {};
  wchar_t buf[520];
  DWORD n = 520;
  std::string out;
  // n goes in as the buffer's size and comes out as the path's length without the null.
  if (QueryFullProcessImageNameW(p, 0, buf, &n)) {
    std::wstring path(buf, n);
    const auto slash = path.find_last_of(L"\\/");
    out = win::narrow(slash == std::wstring::npos ? path : path.substr(slash + 1));
    // tolower is undefined for negative values, which bytes of UTF-8 text can be as plain char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  CloseHandle(p);
  return out;
}

// Quotes one argument so that the usual Windows command-line parsing gives back exactly the same
// text. An empty argument must become "" or it would vanish from the list.
std::wstring quote_arg(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote mark. There each is doubled and one more escapes
    // the mark: a\"b gets three backslashes before its quote. Before other characters they are
    // copied as they are.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L'"';
}

// What a widget window draws and reports; kept while the window lives.
struct Widget {
  std::wstring label;
  std::wstring url;
  bool activates = false;
  WidgetEvents events;
  webview2::Controller* controller = nullptr;  // once the web view is made
  // Set together with the controller; while null, answers for the page are dropped.
  webview2::WebView* view = nullptr;
};
// Callbacks are copied out under this lock and called after it is released: std::mutex isn't
// recursive, and a callback may come back here, for example through set_widget_label.
std::mutex g_widgets_lock;
std::map<HWND, Widget> g_widgets;  // guarded by g_widgets_lock
// The thread quit_windows posts to, set by create_widget and again by run_windows.
DWORD g_ui_thread = 0;

constexpr int HEADER = 26;  // pixels of the header a drag starts from
constexpr UINT WM_PAGE_ANSWER = WM_APP + 1;  // lParam: a new'd std::wstring to post to the page

// The web view, when in use: made once on the windows' thread, then one controller per widget window.
webview2::Environment* g_env = nullptr;  // only touched on the windows' thread

// A COM object answering for its one interface; the runtime holds it as long as it needs.
template <typename Interface>
struct ComObject : Interface {
  // Only a reference, so the id passed in must outlive the object.
  const IID& iid;
  // Starts at 1 for the creator, who hands the object to the runtime and then releases its own
  // share.
  std::atomic<ULONG> refs{1};
  explicit ComObject(const IID& id) : iid(id) {}
  // Virtual because Release deletes through this base, and the derived handlers have members of
  // their own.
  virtual ~ComObject() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid)) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the object may no longer exist when it is returned.
    const ULONG left = --refs;
    if (!left) delete this;
    return left;
  }
};

struct MessageReceived : ComObject<webview2::WebMessageReceivedEventHandler> {
  // A handle, not a pointer to the Widget, which WM_DESTROY may have erased by the time a message
  // arrives.
  HWND window;
  explicit MessageReceived(HWND h) : ComObject(webview2::IID_WebMessageReceivedEventHandler), window(h) {}
  HRESULT STDMETHODCALLTYPE Invoke(webview2::WebView*, webview2::WebMessageReceivedEventArgs* args) override {
    LPWSTR text = nullptr;
    if (FAILED(args->get_WebMessageAsJson(&text)) || !text) return S_OK;
    std::string message = win::narrow(text);
    CoTaskMemFree(text);
    std::function<std::string(const std::string&)> answer;
    {
      std::lock_guard lock(g_widgets_lock);
      auto it = g_widgets.find(window);
      if (it != g_widgets.end()) answer = it->second.events.page_message;
    }
    if (!answer) return S_OK;
    // A drag lasts as long as the button is held: answered off this thread, posted back to it.
    std::thread([h = window, answer, message] {
      std::string reply;
      try {
        reply = answer(message);
      } catch (...) {
        return;
      }
      auto* text = new std::wstring(win::widen(reply));
      // A successful post hands the string to WM_PAGE_ANSWER, which frees it. If the post fails,
      // for instance because the window is gone, it is freed here.
      if (!PostMessageW(h, WM_PAGE_ANSWER, 0, reinterpret_cast<LPARAM>(text))) delete text;
    }).detach();
    return S_OK;
  }
};

struct ControllerDone : ComObject<webview2::ControllerCompletedHandler> {
  HWND window;
  explicit ControllerDone(HWND h) : ComObject(webview2::IID_ControllerCompletedHandler), window(h) {}
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT hr, webview2::Controller* controller) override {
    if (FAILED(hr) || !controller) return S_OK;  // the window keeps drawing its label
    // The runtime lends the controller only for this call; the reference taken here lets the
    // widget keep it.
    controller->AddRef();
    webview2::Controller2* c2 = nullptr;
    if (SUCCEEDED(controller->QueryInterface(webview2::IID_Controller2, reinterpret_cast<void**>(&c2))) && c2) {
      c2->put_DefaultBackgroundColor(webview2::Color{0, 0, 0, 0});  // see-through: the glass shows
      c2->Release();
    }
    // The first fit to the window; later changes come through WM_SIZE, which does nothing until
    // the controller is stored.
    RECT r;
    GetClientRect(window, &r);
    controller->put_Bounds(r);
    controller->put_IsVisible(TRUE);
    webview2::WebView* view = nullptr;
    controller->get_CoreWebView2(&view);
    std::wstring url;
    {
      std::lock_guard lock(g_widgets_lock);
      auto it = g_widgets.find(window);
      if (it == g_widgets.end()) return S_OK;
      it->second.controller = controller;
      it->second.view = view;
      url = it->second.url;
    }
    if (view) {
      EventRegistrationToken token{};
      auto* handler = new MessageReceived(window);
      // Registered before Navigate, so that a message the page posts while loading isn't missed.
      view->add_WebMessageReceived(handler, &token);
      handler->Release();
      view->Navigate(url.c_str());
    }
    return S_OK;
  }
};

// Asks for a controller and returns; ControllerDone finishes the work later. Without an
// environment it does nothing, and EnvironmentDone comes back for the windows made so far.
void attach_view(HWND h) {
  if (!g_env) return;
  auto* done = new ControllerDone(h);
  g_env->CreateCoreWebView2Controller(h, done);
  done->Release();
}

struct EnvironmentDone : ComObject<webview2::EnvironmentCompletedHandler> {
  EnvironmentDone() : ComObject(webview2::IID_EnvironmentCompletedHandler) {}
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT hr, webview2::Environment* env) override {
    if (FAILED(hr) || !env) return S_OK;
    env->AddRef();
    g_env = env;
    // Handles are copied first so that the lock isn't held while attach_view calls into the
    // runtime.
    std::vector<HWND> windows;
    {
      std::lock_guard lock(g_widgets_lock);
      for (const auto& [h, w] : g_widgets) windows.push_back(h);
    }
    for (HWND h : windows) attach_view(h);
    return S_OK;
  }
};
constexpr COLORREF NAVY = RGB(11, 18, 33);

// Runs on the thread that created the window. Each case looks the widget up anew and copes with
// finding none, as messages already arrive during CreateWindowExW, before create_widget adds the
// entry.
LRESULT CALLBACK widget_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_MOUSEACTIVATE: {
      std::lock_guard lock(g_widgets_lock);
      auto it = g_widgets.find(h);
      // The click itself is still delivered; only the activation is refused.
      if (it != g_widgets.end() && !it->second.activates) return MA_NOACTIVATE;
      break;
    }
    case WM_LBUTTONDOWN: {
      std::function<void()> pressed;
      {
        std::lock_guard lock(g_widgets_lock);
        auto it = g_widgets.find(h);
        // The y position is signed, hence the cast to short. Rows 0 to 25 count as header, row 26
        // does not.
        if (it != g_widgets.end() && static_cast<short>(HIWORD(lp)) < HEADER) pressed = it->second.events.header_pressed;
      }
      if (pressed) pressed();
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint also marks the area as painted; without it Windows would keep sending WM_PAINT.
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      HBRUSH bg = CreateSolidBrush(NAVY);
      FillRect(dc, &r, bg);
      DeleteObject(bg);
      std::wstring label;
      {
        std::lock_guard lock(g_widgets_lock);
        auto it = g_widgets.find(h);
        if (it != g_widgets.end()) label = it->second.label;
      }
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(230, 236, 245));
      RECT text = r;
      text.left += 8;
      text.top += 5;
      // DT_NOPREFIX shows an & in the label as it is instead of underlining the next letter.
      DrawTextW(dc, label.c_str(), -1, &text, DT_LEFT | DT_TOP | DT_NOPREFIX | DT_WORDBREAK);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_SIZE: {
      std::lock_guard lock(g_widgets_lock);
      auto it = g_widgets.find(h);
      if (it != g_widgets.end() && it->second.controller) {
        RECT r;
        GetClientRect(h, &r);
        it->second.controller->put_Bounds(r);
      }
      break;
    }
    case WM_PAGE_ANSWER: {
      // Takes over the string from the answering thread, so it is freed even when there is no page
      // left to receive it.
      std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(lp));
      webview2::WebView* view = nullptr;
      {
        std::lock_guard lock(g_widgets_lock);
        auto it = g_widgets.find(h);
        if (it != g_widgets.end()) view = it->second.view;
      }
      if (view) view->PostWebMessageAsJson(text->c_str());
      return 0;
    }
    case WM_DESTROY: {
      std::lock_guard lock(g_widgets_lock);
      // From here on, lookups by this handle find nothing, which is how late callbacks learn that
      // the window is gone.
      g_widgets.erase(h);
      break;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// Adds and removes extended style bits, leaving the others alone. A bit in both masks ends up
// removed, and an unchanged style isn't written back.
void set_ex(HWND h, LONG_PTR add, LONG_PTR remove) {
  const LONG_PTR was = GetWindowLongPtrW(h, GWL_EXSTYLE);
  const LONG_PTR now = (was | add) & ~remove;
  if (now != was) SetWindowLongPtrW(h, GWL_EXSTYLE, now);
}

}  // namespace

bool supported() { return true; }

// Wine's ntdll exports this function and Windows' own doesn't, so its presence is enough; it is
// never called.
bool under_wine() { return proc<void* (*)()>(L"ntdll.dll", "wine_get_version") != nullptr; }

bool webview_available() { return webview2::find_runtime().has_value(); }

bool use_webview(const std::filesystem::path& profile_dir) {
  if (under_wine()) return false;
  const auto runtime = webview2::find_runtime();
  if (!runtime) return false;
  // WebView2 needs a single-threaded apartment whose thread pumps messages, hence the rule to call
  // this on the windows' thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::error_code ec;
  std::filesystem::create_directories(profile_dir, ec);
  auto* done = new EnvironmentDone();
  try {
    // Only starts the work: g_env is set later by EnvironmentDone. True therefore doesn't promise
    // a page; if that step fails, the windows go on drawing their labels.
    webview2::create_environment(*runtime, profile_dir, done);
  } catch (const std::exception&) {
    done->Release();
    return false;
  }
  // Drops the creator's reference, as the failure path above does; the runtime holds its own while
  // it needs the handler.
  done->Release();
  return true;
}

std::optional<std::int64_t> start_host(const std::filesystem::path& program, const std::vector<std::string>& args) {
  // The program's path comes first, since the new process takes the first item as its own name.
  std::wstring cmd = quote_arg(program.wstring());
  for (const auto& a : args) cmd += L" " + quote_arg(win::widen(a));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The path is also given apart from the command line, so Windows doesn't search for the program.
  // CreateProcessW may write to the command line, so it gets a buffer that can be changed.
  if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                      &pi))
    return std::nullopt;
  // Closing the handles doesn't stop the host; it goes on running and is known by its id alone.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<std::int64_t>(pi.dwProcessId);
}

Window find_game(const std::string& exe_lower) {
  struct Search {
    const std::string* exe;
    HWND best = nullptr;
    // Below any real area, so even a window of size 0 is taken when nothing better matches.
    long long area = -1;
  } search{&exe_lower};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        // Visibility is tested first because exe_of has to open the process. TRUE goes on to the
        // next window, as the largest can come last.
        if (!IsWindowVisible(h) || exe_of(h) != *s->exe) return TRUE;
        RECT r;
        if (!GetWindowRect(h, &r)) return TRUE;
        // Widened before multiplying so that a large window can't overflow; 1920 by 1080 gives
        // 2073600.
        const long long area = static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
        if (area > s->area) {
          s->area = area;
          s->best = h;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return window_of(search.best);
}

std::optional<Box> window_rect(Window w) {
  RECT r;
  if (!w || !GetWindowRect(hwnd_of(w), &r)) return std::nullopt;
  return Box{r.left, r.top, r.right, r.bottom};
}

std::optional<Box> client_rect(Window w) {
  RECT r;
  POINT origin{0, 0};
  if (!w || !GetClientRect(hwnd_of(w), &r) || !ClientToScreen(hwnd_of(w), &origin)) return std::nullopt;
  // GetClientRect starts at 0,0, so the screen position comes from the converted origin: a 1280 by
  // 720 area at 8,31 gives 8, 31, 1288, 751.
  return Box{origin.x, origin.y, origin.x + r.right - r.left, origin.y + r.bottom - r.top};
}

bool minimised(Window w) { return w && IsIconic(hwnd_of(w)); }
bool visible(Window w) { return w && IsWindowVisible(hwnd_of(w)); }
Window foreground() { return window_of(GetForegroundWindow()); }
Window root_owner(Window w) {
  HWND owner = w ? GetAncestor(hwnd_of(w), GA_ROOTOWNER) : nullptr;
  // When Windows gives no owner, as for a closed window, the handle comes back unchanged.
  return owner ? window_of(owner) : w;
}

int window_dpi(Window w) {
  static const auto get_dpi = proc<UINT(WINAPI*)(HWND)>(L"user32.dll", "GetDpiForWindow");
  if (!w || !get_dpi) return 96;
  const UINT dpi = get_dpi(hwnd_of(w));
  // GetDpiForWindow answers 0 for an invalid window, which becomes the default too.
  return dpi ? static_cast<int>(dpi) : 96;
}

void make_dpi_aware() {
  const auto set = proc<BOOL(WINAPI*)(HANDLE)>(L"user32.dll", "SetProcessDpiAwarenessContext");
  // -4 is the value Windows defines for per-monitor awareness version 2. It has to be set before
  // the process creates windows, as these take their awareness from it.
  if (set) set(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4)));
}

Window create_widget(const std::string& title, const std::string& label, const std::string& url, const Box& box,
                     bool activates, WidgetEvents events) {
  // The static's initialiser registers the class on the first call only; later widgets reuse the
  // name.
  static const wchar_t* cls = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = widget_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"QuenlowOverlayWidget";
    RegisterClassExW(&wc);
    return L"QuenlowOverlayWidget";
  }();
  g_ui_thread = GetCurrentThreadId();
  const DWORD ex = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | (activates ? 0 : WS_EX_NOACTIVATE);
  // Created without WS_VISIBLE, so the window stays hidden until show_widget.
  HWND h = CreateWindowExW(ex, cls, win::widen(title).c_str(), WS_POPUP, box.left, box.top, box.right - box.left,
                           box.bottom - box.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!h) return 0;
  {
    std::lock_guard lock(g_widgets_lock);
    g_widgets[h] = Widget{win::widen(label), win::widen(url), activates, std::move(events)};
  }
  attach_view(h);  // when the environment is already there; else it attaches every window once ready
  return window_of(h);
}

void style_widget(Window w, bool activates, int tint) {
  HWND h = hwnd_of(w);
  // WS_EX_APPWINDOW would force a taskbar button, so it is taken away if present.
  set_ex(h, WS_EX_TOOLWINDOW | WS_EX_TOPMOST | (activates ? 0 : WS_EX_NOACTIVATE), WS_EX_APPWINDOW);
  static const auto dwm_set =
      proc<HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD)>(L"dwmapi.dll", "DwmSetWindowAttribute");
  if (dwm_set) {
    const BOOL dark = TRUE;
    // The results are ignored: a system that doesn't know an attribute refuses it and the window
    // keeps its plain look.
    dwm_set(h, 20, &dark, sizeof dark);  // immersive dark mode
    const DWORD round = 2;
    dwm_set(h, 33, &round, sizeof round);  // rounded corners
  }
  set_glass(w, tint);
}

void set_glass(Window w, int tint) {
  struct Accent {
    int state, flags;
    DWORD colour;
    int animation;
  };
  struct Data {
    DWORD attribute;
    void* data;
    SIZE_T size;
  };
  static const auto set_attr = proc<BOOL(WINAPI*)(HWND, Data*)>(L"user32.dll", "SetWindowCompositionAttribute");
  if (!set_attr || !w) return;
  // Acrylic blur behind a dark navy (red 11, green 18, blue 33) of alpha `tint`; bytes ABGR high to low.
  Accent accent{4, 2, static_cast<DWORD>(std::clamp(tint, 0, 255)) * 0x1000000u + 0x21120Bu, 0};
  // A tint of 128 gives the colour 0x8021120B; 300 is clamped to 255 and gives 0xFF21120B. The
  // struct only points at accent, which must live until the call below returns.
  Data data{19, &accent, sizeof accent};
  set_attr(hwnd_of(w), &data);
}

void place_widget(Window w, const std::optional<Box>& box) {
  // With no box the position and size are ignored, so the zeros below do no harm. A box of 100,
  // 50, 400, 250 puts a 300 by 200 window at 100,50.
  const UINT flags = SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS | (box ? 0 : SWP_NOMOVE | SWP_NOSIZE);
  const Box b = box.value_or(Box{});
  SetWindowPos(hwnd_of(w), HWND_TOPMOST, b.left, b.top, b.right - b.left, b.bottom - b.top, flags);
}

// The asynchronous call doesn't wait for the window's thread, and showing leaves the keyboard
// where it is.
void show_widget(Window w, bool show) { ShowWindowAsync(hwnd_of(w), show ? SW_SHOWNOACTIVATE : SW_HIDE); }

void set_widget_label(Window w, const std::string& label) {
  {
    std::lock_guard lock(g_widgets_lock);
    auto it = g_widgets.find(hwnd_of(w));
    if (it == g_widgets.end()) return;
    it->second.label = win::widen(label);
  }
  // Asks for a repaint, in which WM_PAINT reads the new label; the lock is already free by then.
  InvalidateRect(hwnd_of(w), nullptr, TRUE);
}

void run_windows() {
  g_ui_thread = GetCurrentThreadId();
  MSG msg;
  // Zero is WM_QUIT and -1 an error; both end the loop. The web view's completion callbacks depend
  // on this loop too.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Posted to the remembered thread, because PostQuitMessage would only reach the caller's own.
void quit_windows() { PostThreadMessageW(g_ui_thread, WM_QUIT, 0, 0); }

std::pair<int, int> cursor() {
  POINT p{0, 0};
  GetCursorPos(&p);
  return {p.x, p.y};
}

// The high bit is the button's state now; the low bit, about earlier presses, is masked out.
bool left_button_down() { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }

bool hotkey_loop(const std::function<void()>& registered, const std::function<void()>& pressed) {
  // With no window given, presses arrive as WM_HOTKEY in this thread's own queue. MOD_NOREPEAT
  // makes a held key count once.
  if (!RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, 0x4F)) return false;
  registered();
  MSG msg;
  // Ends when this thread receives WM_QUIT. quit_windows posts to the widgets' thread, so it
  // doesn't stop a loop running on another one.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    if (msg.message == WM_HOTKEY) pressed();
  UnregisterHotKey(nullptr, 1);
  return true;
}

void give_keyboard_to(Window game) {
  keybd_event(VK_MENU, 0, 0, 0);
  // The release must follow the press, or the system would go on treating Alt as held.
  keybd_event(VK_MENU, 0, KEYEVENTF_KEYUP, 0);
  SetForegroundWindow(hwnd_of(game));
}

}  // namespace quenlow::platform::overlay
