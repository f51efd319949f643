// Stand-ins for the desktop pieces the launcher talks to (tray icon, app window), recording what they are asked.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/hooks.h"

namespace quenlow::testing {

class FakeTray : public launcher::Tray {
 public:
  void start() override;
  void stop() override;
  void notify(const std::string& title, const std::string& text) override;
  void warn(const std::optional<std::string>& text) override;

  struct Notice {
    std::string title, text;
  };
  std::vector<Notice> notices() const;
  std::vector<std::optional<std::string>> warnings() const;
  bool started() const;

 private:
  mutable std::mutex mutex_;
  bool started_ = false;                             // guarded by mutex_
  std::vector<Notice> notices_;                      // guarded by mutex_
  std::vector<std::optional<std::string>> warnings_;  // guarded by mutex_
};

// An app window whose process id the test sets: nothing while it is closed.
class FakeWindow {
 public:
  void open(platform::Pid pid = 4242);
  void close();
  std::optional<platform::Pid> running_pid() const;

 private:
  mutable std::mutex mutex_;
  std::optional<platform::Pid> pid_;  // guarded by mutex_
};

}  // namespace quenlow::testing
