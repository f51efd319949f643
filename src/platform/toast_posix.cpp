#include "platform/toast.h"

namespace quenlow::platform {

// No toasts here: the alert is in the page's feed all the same.
bool show_toast(std::string_view, std::string_view, const ProcessStarter&) { return false; }

}  // namespace quenlow::platform
