// A stand-in for the installed WebView2 runtime's EmbeddedBrowserWebView.dll, for tests under Wine (where
// the real runtime doesn't work). QUENLOW_FAKE_WEBVIEW picks what it does:
//   (unset) or "fail": answers through the handler that the environment couldn't be created;
//   "refuse": fails the call itself;
//   "wait": never answers, so the window stays up with its background until it is closed.
#include <string>

#include "platform/webview2_win32.h"

namespace wv = quenlow::platform::webview2;

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool, int runtime_type, PCWSTR user_data, IUnknown*, wv::EnvironmentCompletedHandler* handler) {
  if (!handler || runtime_type != 0 || !user_data) return E_INVALIDARG;
  // The real runtime asks each handler for its own interface: so does this one.
  void* same = nullptr;
  if (FAILED(handler->QueryInterface(wv::IID_EnvironmentCompletedHandler, &same)) || !same) return E_NOINTERFACE;
  static_cast<IUnknown*>(same)->Release();
  // Read each time from the process's environment (not the C runtime's copy made at load).
  char m[32] = {};
  const DWORD n = GetEnvironmentVariableA("QUENLOW_FAKE_WEBVIEW", m, sizeof m);
  const std::string mode = n > 0 && n < sizeof m ? m : "fail";
  if (mode == "refuse") return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  if (mode == "wait") {
    handler->AddRef();  // kept, as a runtime still working would
    return S_OK;
  }
  handler->Invoke(E_FAIL, nullptr);
  return S_OK;
}
