// The desktop around the program: error boxes and whether a console is attached.
#pragma once

#include <string>

namespace quenlow::platform {

// Shows an error box (Windows: MessageBoxW, no owner, MB_ICONERROR; elsewhere: standard error).
// Never fails: a box that can't be shown is ignored.
void message_box(const std::string& text, const std::string& title);

// True when the process has a console to print to.
bool has_console();

}  // namespace quenlow::platform
