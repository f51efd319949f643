// Desktop toast notifications. On Windows a toast is a short-lived hidden PowerShell process that
// uses the Windows Runtime toast classes, so the app needs no registration with Windows; elsewhere
// nothing is shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quenlow::platform {

// The AppUserModelID every toast is raised under: the one Windows already knows for its own
// PowerShell, so toasts show Windows PowerShell as their source app.
inline constexpr std::string_view TOAST_APP_ID =
    "{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\WindowsPowerShell\\v1.0\\powershell.exe";

// Title and body are each cut to this many characters (not bytes).
inline constexpr size_t TOAST_TEXT_CHARS = 240;

// The process-creation flag that keeps a console window from flashing up.
inline constexpr uint32_t TOAST_CREATION_FLAGS = 0x08000000;  // CREATE_NO_WINDOW

// The first `count` characters (code points) of UTF-8 text.
std::string first_chars(std::string_view utf8, size_t count);

// Standard base64 with padding.
std::string base64(std::string_view bytes);

// The PowerShell script that shows one toast "<app name>: <title>" / "<body>". Title and body reach it
// only as base64 of their first TOAST_TEXT_CHARS characters in UTF-8, so no character in them (quotes,
// "$", line breaks) can change what runs.
std::string toast_script(std::string_view title, std::string_view body);

// The program and its arguments: powershell -NoProfile -NonInteractive -WindowStyle Hidden -Command <script>.
std::vector<std::string> toast_command(std::string_view title, std::string_view body);

// Arguments joined into one Windows command line, each quoted the way CommandLineToArgvW reads it back.
std::string windows_command_line(const std::vector<std::string>& args);

// Starts a command line (UTF-8) with the creation flags, its standard output and error discarded,
// without waiting for it. Throws std::system_error when the process can't be started.
using ProcessStarter = std::function<void(const std::string& command_line, uint32_t creation_flags)>;

// Shows a toast: true once the PowerShell process is started (never waits for it); false on a system
// without toasts. `start` replaces the real process start (tests). Throws what the starter throws.
bool show_toast(std::string_view title, std::string_view body, const ProcessStarter& start = {});

}  // namespace quenlow::platform
