#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <io.h>

#include "platform/desktop.h"
#include "platform/utf16_win32.h"

namespace quenlow::platform {

void message_box(const std::string& text, const std::string& title) {
  // Tests and headless runs (Wine in CI) must never block on a dialog nobody can close.
  if (const char* v = std::getenv("HL_NO_DIALOGS"); v && *v && std::string(v) != "0") {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
    return;
  }
  MessageBoxW(nullptr, win::widen(text).c_str(), win::widen(title).c_str(), MB_OK | MB_ICONERROR);
}

bool has_console() {
  if (GetConsoleWindow() != nullptr) return true;
  // Output redirected to a file or pipe still counts: what is printed is kept.
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  return out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN;
}

bool has_display() { return true; }

}  // namespace quenlow::platform
