/*
 * Answers desktop questions from the standard streams and environment variables alone, with no
 * windowing library.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/desktop.h"

namespace quenlow::platform {

void message_box(const std::string& text, const std::string& title) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  std::fflush(stderr);
}

bool has_console() { return ::isatty(STDOUT_FILENO) == 1; }

bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as no display.
    if (value && *value) return true;
  }
  return false;
}

}  // namespace quenlow::platform
