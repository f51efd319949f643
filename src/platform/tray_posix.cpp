#include "platform/tray.h"

namespace quenlow::platform {

// No notification-area icon off Windows.
std::unique_ptr<TrayIcon> make_tray_icon() { return nullptr; }

}  // namespace quenlow::platform
