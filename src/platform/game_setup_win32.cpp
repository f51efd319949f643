/*
 * Reads the registry, drive list and folder choice through Win32 and COM, turning UTF-8 arguments
 * to UTF-16 on the way in and text results back on the way out. Each call stands alone: no state
 * is kept between them, and each frees its own handles and COM objects before it returns. Failures
 * come back as an empty optional, not as an exception with a reason.
 */
#include <windows.h>
// After windows.h, which they need.
#include <shobjidl.h>

#include "platform/game_setup.h"
#include "platform/utf16_win32.h"

namespace quenlow::platform {

bool has_registry() { return true; }

std::optional<std::string> registry_text(RegistryRoot root, const std::string& key, const std::string& value) {
  const HKEY base = root == RegistryRoot::current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  HKEY handle = nullptr;
  // The key as written: a 64-bit program reads the WOW6432Node path itself where it is asked for.
  if (RegOpenKeyExW(base, win::widen(key).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &handle) != ERROR_SUCCESS)
    return std::nullopt;
  const std::wstring name = win::widen(value);
  DWORD type = 0, bytes = 0;
  std::optional<std::string> out;
  // The first query fetches only type and size, so other types are turned away before a buffer is
  // made. REG_EXPAND_SZ text keeps its %NAME% parts unexpanded.
  if (RegQueryValueExW(handle, name.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // One character more than the stored size: 10 bytes give 6 characters. A value that outgrows
    // this between the two queries fails the second one, and the result stays empty.
    std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegQueryValueExW(handle, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) ==
        ERROR_SUCCESS) {
      data.resize(got / sizeof(wchar_t));
      while (!data.empty() && data.back() == L'\0') data.pop_back();  // stored with or without its end mark
      out = win::narrow(data);
    }
  }
  RegCloseKey(handle);
  return out;
}

std::optional<std::vector<std::string>> drive_roots() {
  wchar_t buf[512];
  const DWORD n = GetLogicalDriveStringsW(static_cast<DWORD>(std::size(buf) - 1), buf);
  // Zero means failure, and a list that doesn't fit returns the size it needs, which is past the
  // buffer.
  if (n == 0 || n >= std::size(buf)) return std::nullopt;
  std::vector<std::string> out;
  // The roots lie end to end, each with its own null, and an empty one closes the list: "C:\" is 3
  // characters, so the next root starts 4 further on.
  for (const wchar_t* p = buf; *p; p += wcslen(p) + 1) out.push_back(win::narrow(p));
  return out;
}

bool folder_picker_supported() { return true; }

std::optional<std::filesystem::path> pick_folder(const std::string& title) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // S_FALSE (COM already set up on this thread) passes as success, and it too needs the
  // CoUninitialize below.
  if (FAILED(init)) return std::nullopt;
  std::optional<std::filesystem::path> out;
  // A hidden owner on top of every window, so the dialog doesn't open behind the app window.
  HWND owner = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  IFileOpenDialog* dialog = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)))) {
    DWORD options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog->SetTitle(win::widen(title).c_str());
    // Cancelling comes back as a failure code, so it takes the same path as an error.
    if (SUCCEEDED(dialog->Show(owner))) {
      IShellItem* item = nullptr;
      if (SUCCEEDED(dialog->GetResult(&item))) {
        PWSTR path = nullptr;
        if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
          out = std::filesystem::path(std::wstring(path));
          CoTaskMemFree(path);
        }
        item->Release();
      }
    }
    dialog->Release();
  }
  if (owner) DestroyWindow(owner);
  CoUninitialize();
  return out;
}

std::tm local_tm(std::time_t t) {
  std::tm out{};
  localtime_s(&out, &t);
  return out;
}

}  // namespace quenlow::platform
