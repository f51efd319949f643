// Alerts as desktop toast notifications, behind the player's master switch.
#pragma once

#include <string>

#include "platform/toast.h"

namespace quenlow::notify {

// The master switch `alerts` as stored now (true when absent); read on every call, so a change takes
// effect at the next toast.
bool enabled();

// Shows the alert as a toast: true when the toast process was started; false on a system without
// toasts, when switched off, or when the process couldn't start ("toast failed" is logged then).
// Never waits for the toast and never throws. `start` replaces the real process start (tests).
bool toast(const std::string& title, const std::string& body, const platform::ProcessStarter& start = {});

}  // namespace quenlow::notify
