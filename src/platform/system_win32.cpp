#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <string>
#include <vector>

#include "platform/system.h"
#include "platform/utf16_win32.h"

namespace quenlow::platform {

std::filesystem::path executable_path() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return std::filesystem::path(std::wstring(buf.data(), n));
    buf.resize(buf.size() * 2);  // truncated: long paths exceed MAX_PATH
  }
}

std::filesystem::path home_dir() {
  if (auto h = env("USERPROFILE"); h && !h->empty()) return std::filesystem::path(win::widen(*h));
  return {};
}

std::optional<std::string> env(const char* name) {
  // The wide environment: the narrow one is in the ANSI code page and loses letters outside it.
  const std::wstring wname = win::widen(name);
  const DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  value.resize(got);
  return win::narrow(value);
}

std::string os_version() {
  // GetVersionEx answers what the program's manifest claims to support; RtlGetVersion tells the truth.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll")) {
    auto fn = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
    if (fn && fn(&info) == 0)
      return "Windows " + std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
             std::to_string(info.dwBuildNumber);
  }
  return "Windows";
}

size_t resident_bytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  // K32GetProcessMemoryInfo lives in kernel32: no psapi.dll import.
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize;
}

CpuTimes cpu_times() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return {};
  const auto ticks = [](const FILETIME& t) {  // 100 ns units
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return {(ticks(kernel) + ticks(user)) / 1e7, 0};
}

}  // namespace quenlow::platform
