/*
 * Finds a WebView2 runtime on disk and starts an environment from it. find_runtime prefers a
 * loader DLL beside the executable, then the folder recorded in the registry, and its result
 * carries the flag that tells create_environment which export to call. The search loads nothing,
 * so a DLL that exists but can't be loaded shows up only in create_environment, as an exception.
 * The environment itself arrives later, through the handler.
 */
#include "platform/webview2_win32.h"

#include <stdexcept>
#include <string>

#include "platform/system.h"
#include "platform/utf16_win32.h"

namespace quenlow::platform::webview2 {

namespace {

bool file_exists(const std::filesystem::path& p) {
  const DWORD a = GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The installed runtime's version folder from the updater's record under `root`, or nothing.
std::optional<std::wstring> runtime_folder(HKEY root) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, RUNTIME_CLIENT_STATE_KEY, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return std::nullopt;
  wchar_t buf[1024];
  // One wchar_t is held back because registry strings may lack a terminator: of 2048 bytes the
  // query may fill 2046, so the index below is at most 1023, the last one. A longer value makes
  // the query fail and counts as no runtime.
  DWORD size = sizeof buf - sizeof(wchar_t);
  DWORD type = 0;
  const LSTATUS r = RegQueryValueExW(key, L"EBWebView", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  buf[size / sizeof(wchar_t)] = L'\0';
  std::wstring folder(buf);
  while (!folder.empty() && folder.back() == L'\0') folder.pop_back();
  if (folder.empty()) return std::nullopt;
  return folder;
}

}  // namespace

std::optional<Runtime> find_runtime() {
  const auto beside = executable_path().parent_path() / L"WebView2Loader.dll";
  if (file_exists(beside)) return Runtime{beside, true};
  // Per-user installs are common: the current user's record first.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    if (const auto folder = runtime_folder(root)) {
      const auto dll = std::filesystem::path(*folder) / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
      // A record whose DLL is gone doesn't end the search; the next root still gets its turn.
      if (file_exists(dll)) return Runtime{dll, false};
    }
  }
  return std::nullopt;
}

void create_environment(const Runtime& runtime, const std::filesystem::path& user_data,
                        EnvironmentCompletedHandler* handler) {
  // Kept loaded for the life of the process: the environment's code lives in it.
  HMODULE module = LoadLibraryExW(runtime.dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module)
    throw std::runtime_error("couldn't load " + win::narrow(runtime.dll.wstring()) + ": " +
                             win::error_text(GetLastError()));
  HRESULT hr = E_FAIL;
  if (runtime.is_loader) {
    auto create = reinterpret_cast<CreateWithOptionsFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
    if (!create) throw std::runtime_error("the WebView2 loader has no CreateCoreWebView2EnvironmentWithOptions");
    hr = create(nullptr, user_data.c_str(), nullptr, handler);
  } else {
    auto create = reinterpret_cast<CreateInternalFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "CreateWebViewEnvironmentWithOptionsInternal")));
    if (!create) throw std::runtime_error("the WebView2 runtime has no environment entry point");
    hr = create(true, 0, user_data.c_str(), nullptr, handler);
  }
  // Covers only a failed start; a later failure reaches the handler as its errorCode.
  if (FAILED(hr))
    throw std::runtime_error("the WebView2 runtime couldn't start (" + win::error_text(static_cast<DWORD>(hr)) +
                             ")");
}

}  // namespace quenlow::platform::webview2
