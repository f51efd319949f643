/*
 * Shows one web page in a native window through WebView2, and finds, raises, closes or ends the
 * windows and processes of a given id. run_app_window creates the window and starts a chain of
 * callbacks: the environment handler asks for a controller, the controller handler sets up the
 * view and navigates, and page messages may then open links in the browser. They share an
 * AppWindow on run_app_window's stack, which window_proc reaches through the window's user data.
 * The chain advances only while the message loop pumps. A failure destroys the window, which ends
 * the loop, and is thrown after it.
 */
#include <windows.h>
// After windows.h, which they need.
#include <dwmapi.h>
#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <stdexcept>

#include "platform/utf16_win32.h"
#include "platform/webview2_win32.h"
#include "platform/window.h"

namespace quenlow::platform {

namespace wv = webview2;

namespace {

constexpr wchar_t kWindowClass[] = L"QuenlowAppWindow";
constexpr DWORD kDarkModeAttribute = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE

// Links to other sites open in the default browser: the page hands them to the window.
constexpr wchar_t kLinkScript[] = LR"JS((() => {
  const out = (u) => {
    try {
      const url = new URL(u, location.href);
      if ((url.protocol === 'http:' || url.protocol === 'https:') && url.origin !== location.origin) {
        window.chrome.webview.postMessage({ open: url.href });
        return true;
      }
    } catch (e) {}
    return false;
  };
  document.addEventListener('click', (e) => {
    const a = e.target instanceof Element ? e.target.closest('a[href]') : null;
    if (a && out(a.href)) e.preventDefault();
  }, true);
  const open = window.open;
  window.open = (u, ...rest) => (u && out(String(u)) ? null : open.call(window, u, ...rest));
})();)JS";

std::string hresult_text(HRESULT hr) {
  // HRESULT is signed, so it is cast before the hex format: access denied reads 0x80070005, not a
  // negative number.
  return fmt::format("0x{:08x} {}", static_cast<unsigned>(hr), win::error_text(static_cast<DWORD>(hr)));
}

// The IUnknown part of a handler object the runtime calls back; it asks each for its own interface id.
template <class Interface, const IID& Iid>
class Handler : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, Iid) || IsEqualIID(riid, IID_IUnknown)) {
      *out = static_cast<Interface*>(this);
      // COM's rule: an interface pointer handed out carries its own reference, which the receiver
      // releases.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    // The out pointer is nulled first, as COM asks of a failed query.
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The result of the decrement is kept in a local, because refs_ can't be read once the object
    // has deleted itself.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 protected:
  // Protected, so that code outside can't delete a handler directly and Release stays the way to
  // end one.
  virtual ~Handler() = default;

 private:
  // Starts at 1 for the creator, who must call Release after handing the object over; the
  // runtime's own references then decide how long it lives.
  std::atomic<ULONG> refs_{1};
};

struct AppWindow;

class EnvironmentDone : public Handler<wv::EnvironmentCompletedHandler, wv::IID_EnvironmentCompletedHandler> {
 public:
  explicit EnvironmentDone(AppWindow* w) : w_(w) {}
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, wv::Environment* env) override;

 private:
  AppWindow* w_;
};

class ControllerDone : public Handler<wv::ControllerCompletedHandler, wv::IID_ControllerCompletedHandler> {
 public:
  explicit ControllerDone(AppWindow* w) : w_(w) {}
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, wv::Controller* controller) override;

 private:
  AppWindow* w_;
};

class MessageReceived
    : public Handler<wv::WebMessageReceivedEventHandler, wv::IID_WebMessageReceivedEventHandler> {
 public:
  explicit MessageReceived(AppWindow* w) : w_(w) {}
  HRESULT STDMETHODCALLTYPE Invoke(wv::WebView* sender, wv::WebMessageReceivedEventArgs* args) override;

 private:
  AppWindow* w_;
};

class ScriptAdded : public Handler<wv::AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                                   wv::IID_AddScriptToExecuteOnDocumentCreatedCompletedHandler> {
 public:
  // Nothing waits for the script's registration, so its result and id are dropped.
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT, LPCWSTR) override { return S_OK; }
};

// The window and its web view; lives on the window thread for the whole message loop.
struct AppWindow {
  explicit AppWindow(const AppWindowSpec& s) : spec(s) {}
  // A reference, not a copy: the caller's spec must outlive the window, which holds because
  // run_app_window blocks until the loop ends.
  const AppWindowSpec& spec;
  // Null until CreateWindowExW has returned, and null again after WM_DESTROY, so fail can't
  // destroy a window twice.
  HWND hwnd = nullptr;
  // Owned reference, taken in controller_ready and given back in WM_DESTROY; null means there is
  // no view yet, or no longer.
  wv::Controller* controller = nullptr;
  wv::WebView* webview = nullptr;
  std::string failure;  // why the web view couldn't be made; ends the loop

  void problem(const std::string& text) const {
    if (spec.on_problem) spec.on_problem(text);
  }

  // Keeps the first reason, since later errors tend to follow from it. DestroyWindow runs
  // WM_DESTROY before it returns, which releases the view and posts the quit message. WM_CLOSE
  // isn't involved, so on_closing isn't called on this path.
  void fail(const std::string& why) {
    if (failure.empty()) failure = why;
    if (hwnd) DestroyWindow(hwnd);
  }

  // Early WM_SIZE messages arrive before the controller exists and are ignored; controller_ready
  // calls this itself to catch up with the current size.
  void fit_web_view() {
    if (!controller) return;
    RECT r{};
    GetClientRect(hwnd, &r);
    controller->put_Bounds(r);
  }

  void environment_ready(HRESULT error, wv::Environment* env) {
    if (FAILED(error) || !env) return fail("the WebView2 environment couldn't be created: " + hresult_text(error));
    auto* done = new ControllerDone(this);
    const HRESULT hr = env->CreateCoreWebView2Controller(hwnd, done);
    // Gives up the creator's reference whether or not the call succeeded; a runtime still working
    // holds its own.
    done->Release();
    if (FAILED(hr)) fail("the WebView2 view couldn't be created: " + hresult_text(hr));
  }

  void controller_ready(HRESULT error, wv::Controller* c) {
    if (FAILED(error) || !c) return fail("the WebView2 view couldn't be created: " + hresult_text(error));
    controller = c;
    // The callback's argument is only borrowed for the length of the call, so keeping it needs a
    // reference.
    controller->AddRef();
    wv::Controller2* c2 = nullptr;
    // The background colour belongs to a later interface; a runtime without it just keeps its
    // default.
    if (SUCCEEDED(controller->QueryInterface(wv::IID_Controller2, reinterpret_cast<void**>(&c2))) && c2) {
      // The spec packs the colour as 0xRRGGBB and the casts keep the low byte of each shift:
      // 0x102030 gives red 0x10, green 0x20, blue 0x30, after an opaque alpha of 255.
      c2->put_DefaultBackgroundColor(wv::Color{255, static_cast<BYTE>(spec.background >> 16),
                                               static_cast<BYTE>(spec.background >> 8),
                                               static_cast<BYTE>(spec.background)});
      c2->Release();
    }
    fit_web_view();
    controller->put_IsVisible(TRUE);
    // An out parameter arrives already referenced, so there is no AddRef here, yet WM_DESTROY
    // still releases it.
    if (FAILED(controller->get_CoreWebView2(&webview)) || !webview)
      return fail("the WebView2 view has no page");
    wv::Settings* settings = nullptr;
    if (SUCCEEDED(webview->get_Settings(&settings)) && settings) {
      settings->put_AreDevToolsEnabled(spec.devtools ? TRUE : FALSE);
      settings->put_IsStatusBarEnabled(FALSE);
      // The link script reaches the window through web messages; with them off, links to other
      // sites would stop opening.
      settings->put_IsWebMessageEnabled(TRUE);
      settings->Release();
    }
    EventRegistrationToken token{};
    auto* received = new MessageReceived(this);
    // Attached before Navigate, so that no message of the first page is missed. The token is
    // dropped, as the handler stays for the life of the view.
    webview->add_WebMessageReceived(received, &token);
    received->Release();
    auto* added = new ScriptAdded();
    webview->AddScriptToExecuteOnDocumentCreated(kLinkScript, added);
    added->Release();
    webview->Navigate(win::widen(spec.url).c_str());
    if (spec.devtools) webview->OpenDevToolsWindow();
  }

  // A page of the dashboard asks to open another site's address in the default browser.
  void message(wv::WebView* sender, wv::WebMessageReceivedEventArgs* args) {
    LPWSTR source = nullptr, json = nullptr;
    if (FAILED(args->get_Source(&source)) || !source) return;
    const std::string from = win::narrow(source);
    // The runtime allocates these strings and the caller frees them, so each is converted and
    // freed before the next return.
    CoTaskMemFree(source);
    if (from.rfind(spec.url, 0) != 0) return;  // only our own pages may ask
    if (FAILED(args->get_WebMessageAsJson(&json)) || !json) return;
    // With exceptions off, bad JSON gives a discarded value, which is not an object and is turned
    // away by the next check.
    const auto message = nlohmann::json::parse(win::narrow(json), nullptr, false);
    CoTaskMemFree(json);
    if (!message.is_object() || !message.contains("open") || !message["open"].is_string()) return;
    const std::string url = message["open"].get<std::string>();
    // ShellExecuteW would also open files and other schemes, so only web addresses go on to it.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return;
    const auto r = reinterpret_cast<INT_PTR>(
        ShellExecuteW(hwnd, L"open", win::widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a fake instance handle: values above 32 mean success, the rest are
    // error codes.
    if (r <= 32) problem("Couldn't open " + url + " in the browser");
  }

  // Reports the bounds to restore next time, so it must run while the window still exists. A
  // maximised or minimised window gives its normal bounds instead of its current ones.
  void closing() {
    if (!spec.on_closing) return;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    RECT r{};
    const bool maximised = IsZoomed(hwnd) != 0;
    if ((maximised || IsIconic(hwnd)) && GetWindowPlacement(hwnd, &wp)) {
      // The restored bounds are in work-area coordinates: move them by the work area's offset.
      r = wp.rcNormalPosition;
      MONITORINFO mi{};
      mi.cbSize = sizeof mi;
      // With a 40 pixel taskbar at the top of the monitor, the work area starts 40 lower, so a
      // stored top of 60 becomes 100 on the screen.
      if (GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &mi))
        OffsetRect(&r, mi.rcWork.left - mi.rcMonitor.left, mi.rcWork.top - mi.rcMonitor.top);
    } else {
      GetWindowRect(hwnd, &r);
    }
    spec.on_closing(Rect{r.left, r.top, r.right - r.left, r.bottom - r.top}, maximised);
  }
};

HRESULT EnvironmentDone::Invoke(HRESULT error, wv::Environment* env) {
  w_->environment_ready(error, env);
  return S_OK;
}
HRESULT ControllerDone::Invoke(HRESULT error, wv::Controller* controller) {
  w_->controller_ready(error, controller);
  return S_OK;
}
HRESULT MessageReceived::Invoke(wv::WebView* sender, wv::WebMessageReceivedEventArgs* args) {
  if (args) w_->message(sender, args);
  return S_OK;
}

UINT dpi_of(HWND hwnd) {
  using Fn = UINT(WINAPI*)(HWND);
  // Looked up at run time, once, because older Windows versions lack the function and a direct
  // import would keep the program from starting there.
  static auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  // 96 is the DPI of 100% scaling, used when the function is missing or gives 0 for a bad handle.
  const UINT dpi = fn ? fn(hwnd) : 96;
  return dpi ? dpi : 96;
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until WM_NCCREATE has stored the pointer. Windows sends WM_GETMINMAXINFO even before
  // that, hence the null checks below.
  auto* w = reinterpret_cast<AppWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      // lpCreateParams is the AppWindow address passed as the last argument of CreateWindowExW.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      break;
    }
    case WM_GETMINMAXINFO:
      if (w) {
        const UINT dpi = dpi_of(hwnd);
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        // The spec's minimum is in units of 96 DPI while tracking sizes are pixels: a minimum of
        // 800 at 144 DPI becomes 1200.
        info->ptMinTrackSize.x = MulDiv(w->spec.min_w, static_cast<int>(dpi), 96);
        info->ptMinTrackSize.y = MulDiv(w->spec.min_h, static_cast<int>(dpi), 96);
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      const auto* r = reinterpret_cast<const RECT*>(lp);
      // Windows suggests a rectangle that suits the new DPI. A changed size brings a WM_SIZE,
      // which refits the web view.
      SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      if (w) w->fit_web_view();
      return 0;
    case WM_MOVE:
      // The view isn't told of its parent's moves, and would place popups such as drop-down lists
      // at the old position.
      if (w && w->controller) w->controller->NotifyParentWindowPositionChanged();
      return 0;
    case WM_CLOSE:
      // Before DestroyWindow, as the bounds can't be read afterwards.
      if (w) w->closing();
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      if (w && w->controller) {
        // Close shuts the view down while its parent window still exists; the references go after
        // it, and the pointers are nulled so that later messages find no view.
        w->controller->Close();
        if (w->webview) w->webview->Release();
        w->controller->Release();
        w->webview = nullptr;
        w->controller = nullptr;
      }
      if (w) w->hwnd = nullptr;
      // Ends the loop in run_app_window, for a normal close and for fail alike.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

struct ComApartment {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ~ComApartment() {
    // Each successful CoInitializeEx, including S_FALSE for a thread already initialised, needs
    // one CoUninitialize; a failed one, such as a different threading mode, must not be balanced.
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

// Physical pixels everywhere, so the web view is sharp on every monitor.
void be_dpi_aware() {
  using Fn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  static auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  // The awareness can be set once per process. Later calls fail and change nothing, so the callers
  // here can each ask for it.
  if (fn) fn(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

struct FindArgs {
  DWORD pid;
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK find_proc(HWND hwnd, LPARAM lp) {
  auto* args = reinterpret_cast<FindArgs*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  // TRUE goes on to the next window; the FALSE at the end stops the enumeration at the first
  // visible window of the process with exactly this title.
  if (pid != args->pid || !IsWindowVisible(hwnd)) return TRUE;
  wchar_t title[257] = {};
  GetWindowTextW(hwnd, title, 256);
  if (args->title != title) return TRUE;
  args->found = hwnd;
  return FALSE;
}

}  // namespace

Rect virtual_desktop() {
  be_dpi_aware();  // physical pixels, as the window will use
  // The origin can be negative: with a 1920 wide monitor to the left of an equal primary one, x is
  // -1920 and w is 3840.
  Rect r{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
         GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  if (r.w == 0) r.w = 1920;
  if (r.h == 0) r.h = 1080;
  return r;
}

double monitor_scale(const std::optional<Rect>& where) {
  be_dpi_aware();
  HMONITOR monitor = nullptr;
  if (where) {
    const RECT r{where->x, where->y, where->x + where->w, where->y + where->h};
    monitor = MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
  } else {
    // The point 0,0 lies on the primary monitor by definition.
    monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  }
  using Fn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  HMODULE shcore = LoadLibraryW(L"shcore.dll");
  auto fn = shcore ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                   : nullptr;
  UINT x = 96, y = 96;
  if (!fn || FAILED(fn(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) || x == 0) x = 96;
  // 96 DPI is a scale of 1.0, and 144 gives 1.5.
  return x / 96.0;
}

std::optional<WindowId> find_process_window(Pid pid, const std::string& title) {
  if (pid <= 0) return std::nullopt;
  FindArgs args{static_cast<DWORD>(pid), win::widen(title).substr(0, 256)};
  EnumWindows(find_proc, reinterpret_cast<LPARAM>(&args));
  if (!args.found) return std::nullopt;
  return reinterpret_cast<WindowId>(args.found);
}

void bring_to_front(WindowId window) {
  HWND hwnd = reinterpret_cast<HWND>(window);
  // Only when minimised: SW_RESTORE would also shrink a maximised window to its normal size.
  if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
  SetForegroundWindow(hwnd);
}

// True means the message was queued, not that the window has closed. A window of this class then
// goes through WM_CLOSE, which reports its bounds.
bool post_close(WindowId window) { return PostMessageW(reinterpret_cast<HWND>(window), WM_CLOSE, 0, 0) != 0; }

// True means the process could be opened, and then either exited within the wait or was told to
// terminate. False covers a bad id, a process already gone and a lack of rights.
bool wait_or_end_process(Pid pid, std::chrono::milliseconds wait) {
  if (pid <= 0) return false;
  HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  if (!h) return false;
  if (WaitForSingleObject(h, static_cast<DWORD>(wait.count())) != WAIT_OBJECT_0) TerminateProcess(h, 0);
  CloseHandle(h);
  return true;
}

bool set_app_user_model_id(const std::string& id) {
  return SUCCEEDED(SetCurrentProcessExplicitAppUserModelID(win::widen(id).c_str()));
}

bool native_app_window_supported() { return true; }

std::optional<std::string> webview_unavailable_reason() {
  if (wv::find_runtime()) return std::nullopt;
  return std::string("no WebView2 runtime found");
}

int run_app_window(const AppWindowSpec& spec) {
  be_dpi_aware();
  // WebView2 needs a single-threaded apartment with a message loop. Declared before the window
  // state, so it is torn down after it.
  ComApartment com;
  const auto runtime = wv::find_runtime();
  if (!runtime) throw std::runtime_error("no WebView2 runtime found");

  HINSTANCE instance = GetModuleHandleW(nullptr);
  // RGB puts red in the low byte, the reverse of the spec's order, so the channels are taken apart
  // and not passed on whole.
  HBRUSH background = CreateSolidBrush(RGB(spec.background >> 16, (spec.background >> 8) & 0xff, spec.background & 0xff));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = kWindowClass;
  RegisterClassExW(&wc);

  AppWindow w(spec);
  const int x = spec.x ? *spec.x : CW_USEDEFAULT;
  const int y = spec.x ? *spec.y : CW_USEDEFAULT;
  w.hwnd = CreateWindowExW(0, kWindowClass, win::widen(spec.title).c_str(), WS_OVERLAPPEDWINDOW, x, y, spec.w, spec.h,
                           nullptr, nullptr, instance, &w);
  if (!w.hwnd) throw std::runtime_error("couldn't create the window: " + win::error_text(GetLastError()));

  std::error_code ec;
  if (!spec.icon.empty() && std::filesystem::exists(spec.icon, ec)) {
    HICON big = static_cast<HICON>(LoadImageW(nullptr, spec.icon.c_str(), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                              GetSystemMetrics(SM_CYICON), LR_LOADFROMFILE));
    HICON small = static_cast<HICON>(LoadImageW(nullptr, spec.icon.c_str(), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                LR_LOADFROMFILE));
    if (big) SendMessageW(w.hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    if (small) SendMessageW(w.hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    if (!big && !small) w.problem("Couldn't set the window icon: " + win::error_text(GetLastError()));
  }
  const BOOL dark = TRUE;
  // Windows builds that don't know the attribute return an error; the window still works, so it is
  // only reported.
  if (const HRESULT hr = DwmSetWindowAttribute(w.hwnd, kDarkModeAttribute, &dark, sizeof dark); FAILED(hr))
    w.problem("Couldn't darken the title bar: " + hresult_text(hr));

  ShowWindow(w.hwnd, spec.maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  UpdateWindow(w.hwnd);
  // The window is already on screen here, but the web view doesn't exist yet.
  if (spec.on_shown) spec.on_shown();

  // The runtime keeps its own reference to the handler while it works.
  auto* done = new EnvironmentDone(&w);
  try {
    wv::create_environment(*runtime, spec.webview_data, done);
  } catch (const std::exception& e) {
    // Failing through the window, not throwing here, lets the handler be released and the quit
    // message end the loop before the error is thrown below.
    w.fail(e.what());
  }
  done->Release();

  MSG msg;
  // GetMessageW gives 0 for the quit message and -1 for an error; both must end the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  DeleteObject(background);
  if (!w.failure.empty()) throw std::runtime_error(w.failure);
  return 0;
}

}  // namespace quenlow::platform
