// UTF-8 inside the program, UTF-16 only at the Windows API boundary.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace quenlow::platform::win {

// Converts in two passes: the first call gets no output buffer and only counts, the second fills a
// string of exactly that size. The length is passed explicitly, so no terminator is counted and
// embedded nulls survive. Empty input returns early because the API rejects a length of 0.
inline std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

inline std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The system's text for an error code, in UTF-8, without the trailing line break.
inline std::string error_text(DWORD code) {
  wchar_t* buf = nullptr;
  // With ALLOCATE_BUFFER the system writes a pointer through this argument, hence the cast of
  // &buf. If no message exists, n is 0 and buf stays null, which gives empty text.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring text(buf ? buf : L"", n);
  if (buf) LocalFree(buf);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return narrow(text);
}

}  // namespace quenlow::platform::win
