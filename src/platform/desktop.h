// The desktop around the program: error boxes, whether a console is attached and a display exists.
#pragma once

#include <string>

namespace quenlow::platform {

// Shows an error box (Windows: MessageBoxW, no owner, MB_ICONERROR; elsewhere: standard error).
// Never fails: a box that can't be shown is ignored.
void message_box(const std::string& text, const std::string& title);

// True when the process has a console to print to.
bool has_console();

// True when windows can be shown: always on Windows; elsewhere when DISPLAY or WAYLAND_DISPLAY names
// a display (a server or a root shell without one can't show a browser).
bool has_display();

}  // namespace quenlow::platform
