#include <windows.h>

#include <system_error>

#include "platform/toast.h"
#include "platform/utf16_win32.h"

namespace quenlow::platform {

namespace {

// Starts the command line hidden, its standard handles on NUL, and lets it run on its own. Only the
// NUL handle is inherited: the child must not hold on to the servers' sockets.
void start_detached(const std::string& command_line, uint32_t flags) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                           OPEN_EXISTING, 0, nullptr);
  if (nul == INVALID_HANDLE_VALUE) throw std::system_error(int(GetLastError()), std::system_category(), "NUL");
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::string attributes(size, '\0');
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  DWORD error = 0;
  if (!InitializeProcThreadAttributeList(list, 1, 0, &size) ||
      !UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &nul, sizeof nul, nullptr, nullptr)) {
    error = GetLastError();
    CloseHandle(nul);
    throw std::system_error(int(error), std::system_category(), "process attributes");
  }
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = si.StartupInfo.hStdOutput = si.StartupInfo.hStdError = nul;
  si.lpAttributeList = list;
  std::wstring cmd = win::widen(command_line);
  PROCESS_INFORMATION pi{};
  const BOOL started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE,
                                      flags | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &si.StartupInfo, &pi);
  if (!started) error = GetLastError();
  DeleteProcThreadAttributeList(list);
  CloseHandle(nul);
  if (!started) throw std::system_error(int(error), std::system_category(), "powershell");
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

}  // namespace

bool show_toast(std::string_view title, std::string_view body, const ProcessStarter& start) {
  const std::string line = windows_command_line(toast_command(title, body));
  if (start) start(line, TOAST_CREATION_FLAGS);
  else start_detached(line, TOAST_CREATION_FLAGS);
  return true;
}

}  // namespace quenlow::platform
