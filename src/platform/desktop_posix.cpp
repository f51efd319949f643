#include <unistd.h>

#include <cstdio>

#include "platform/desktop.h"

namespace quenlow::platform {

void message_box(const std::string& text, const std::string& title) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  std::fflush(stderr);
}

bool has_console() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace quenlow::platform
