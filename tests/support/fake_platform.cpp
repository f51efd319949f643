#include "support/fake_platform.h"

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

void FakeWindow::open(platform::Pid pid) {
  std::lock_guard lock(mutex_);
  pid_ = pid;
}
void FakeWindow::close() {
  std::lock_guard lock(mutex_);
  pid_.reset();
}
std::optional<platform::Pid> FakeWindow::running_pid() const {
  std::lock_guard lock(mutex_);
  return pid_;
}

}  // namespace quenlow::testing
