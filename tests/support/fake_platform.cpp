/*
 * Lets a test inspect what was asked of the tray, the tray icon and the app window. Calls are
 * stored under a mutex, and the FakeTray getters hand out copies made under it, so a test may look
 * while another thread still reports. FakeTrayIcon writes to a Log it shares with the test, which
 * stays readable after the icon is gone; FakeWindow keeps no state but the pid file on disk.
 */
#include "support/fake_platform.h"

#include <stdexcept>

#include "app/appwindow.h"
#include "util/files.h"

namespace quenlow::testing {

void FakeTray::start() {
  std::lock_guard lock(mutex_);
  started_ = true;
}
void FakeTray::stop() {
  std::lock_guard lock(mutex_);
  started_ = false;
}
void FakeTray::notify(const std::string& title, const std::string& text) {
  std::lock_guard lock(mutex_);
  notices_.push_back({title, text});
}
void FakeTray::warn(const std::optional<std::string>& text) {
  std::lock_guard lock(mutex_);
  warnings_.push_back(text);
}
std::vector<FakeTray::Notice> FakeTray::notices() const {
  std::lock_guard lock(mutex_);
  return notices_;
}
std::vector<std::optional<std::string>> FakeTray::warnings() const {
  std::lock_guard lock(mutex_);
  return warnings_;
}
bool FakeTray::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

void FakeWindow::open() {
  files::write_atomic(appwindow::pid_file(), std::to_string(platform::current_pid()));
}
void FakeWindow::close() {
  // The error_code form keeps close() from throwing when the file is already gone.
  std::error_code ec;
  std::filesystem::remove(appwindow::pid_file(), ec);
}

void FakeTrayIcon::start(const std::filesystem::path&, const std::string& tooltip, platform::TrayEvents events) {
  // Throws before the log is touched, so after a failed start `started` is still false.
  if (fail_) throw std::runtime_error("no notification area");
  std::lock_guard lock(log_->mutex);
  log_->started = true;
  log_->tooltip = tooltip;
  log_->events = std::move(events);
}
bool FakeTrayIcon::notify(const std::string& title, const std::string& text) {
  std::lock_guard lock(log_->mutex);
  log_->notes.emplace_back(title, text);
  return true;
}
bool FakeTrayIcon::set_state(bool warning, const std::string& tooltip) {
  std::lock_guard lock(log_->mutex);
  log_->warning = warning;
  log_->tooltip = tooltip;
  return true;
}
bool FakeTrayIcon::stop() {
  std::lock_guard lock(log_->mutex);
  log_->stopped = true;
  return true;
}

}  // namespace quenlow::testing
