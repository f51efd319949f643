// The WebView2 loader's search for the installed runtime and its failures, with the stand-in runtime that
// the Windows test build puts in fake-webview/ beside the tests.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <atomic>

#include "platform/system.h"
#include "platform/webview2_win32.h"
#include "support/test_support.h"

namespace quenlow {
namespace {

namespace wv = platform::webview2;
namespace fs = std::filesystem;

// Points the current user's runtime record at a folder for the test's lifetime, then puts back what was there.
class ScopedRuntimeRecord {
 public:
  explicit ScopedRuntimeRecord(const fs::path& folder) {
    RegCreateKeyExW(HKEY_CURRENT_USER, wv::RUNTIME_CLIENT_STATE_KEY, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                    nullptr, &key_, nullptr);
    wchar_t buf[1024];
    DWORD size = sizeof buf;
    if (RegQueryValueExW(key_, L"EBWebView", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS)
      old_ = std::wstring(buf, size / sizeof(wchar_t));
    set(folder.wstring());
  }
  ~ScopedRuntimeRecord() {
    if (old_) {
      RegSetValueExW(key_, L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(old_->data()),
                     static_cast<DWORD>(old_->size() * sizeof(wchar_t)));
    } else {
      RegDeleteValueW(key_, L"EBWebView");
    }
    RegCloseKey(key_);
  }

 private:
  void set(const std::wstring& v) {
    RegSetValueExW(key_, L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                   static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
  }
  HKEY key_ = nullptr;
  std::optional<std::wstring> old_;
};

class RecordingHandler : public wv::EnvironmentCompletedHandler {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, wv::IID_EnvironmentCompletedHandler) || IsEqualIID(riid, IID_IUnknown)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, wv::Environment* env) override {
    result = error;
    got_environment = env != nullptr;
    return S_OK;
  }
  std::atomic<ULONG> refs{1};
  std::optional<HRESULT> result;
  bool got_environment = false;
};

TEST(WebView2Loader, FindsTheRegisteredRuntimeAndReportsItsFailures) {
  const fs::path fake = platform::executable_path().parent_path() / "fake-webview";
  ASSERT_TRUE(fs::exists(fake / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll"));
  testing::TempDir empty;
  {
    ScopedRuntimeRecord record(empty.path());  // a folder without the runtime's library
    EXPECT_FALSE(wv::find_runtime().has_value());
  }
  ScopedRuntimeRecord record(fake);
  const auto runtime = wv::find_runtime();
  ASSERT_TRUE(runtime.has_value());
  EXPECT_FALSE(runtime->is_loader);
  EXPECT_EQ(runtime->dll, fake / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll");

  // Creation that fails through the handler, and a call the runtime refuses outright.
  {
    testing::ScopedEnv mode("QUENLOW_FAKE_WEBVIEW", "fail");
    RecordingHandler handler;
    wv::create_environment(*runtime, empty.path(), &handler);
    EXPECT_EQ(handler.result, std::optional<HRESULT>(E_FAIL));
    EXPECT_FALSE(handler.got_environment);
  }
  {
    testing::ScopedEnv mode("QUENLOW_FAKE_WEBVIEW", "refuse");
    RecordingHandler handler;
    EXPECT_THROW(wv::create_environment(*runtime, empty.path(), &handler), std::runtime_error);
    EXPECT_FALSE(handler.result.has_value());
  }
}

}  // namespace
}  // namespace quenlow
#endif
