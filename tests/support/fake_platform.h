// Stand-ins for the desktop pieces the launcher talks to (tray icon, app window), recording what they are asked.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/tray.h"
#include "platform/process.h"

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

// An app window as the main process sees it: window.pid in the data folder names a live process (this
// test's own) while it is open, and is gone when it is closed.
class FakeWindow {
 public:
  void open();
  void close();
};

// The system's notification-area icon, recording what it is asked; `events()` are what the tray gave it.
class FakeTrayIcon : public platform::TrayIcon {
 public:
  struct Log {
    std::mutex mutex;
    bool started = false, stopped = false;                   // guarded by mutex
    std::string tooltip;                                      // guarded by mutex
    bool warning = false;                                     // guarded by mutex
    std::vector<std::pair<std::string, std::string>> notes;  // guarded by mutex
    platform::TrayEvents events;                              // set once by start
  };
  explicit FakeTrayIcon(std::shared_ptr<Log> log, bool fail = false) : log_(std::move(log)), fail_(fail) {}
  void start(const std::filesystem::path& icon_file, const std::string& tooltip, platform::TrayEvents events) override;
  bool notify(const std::string& title, const std::string& text) override;
  bool set_state(bool warning, const std::string& tooltip) override;
  bool stop() override;

 private:
  std::shared_ptr<Log> log_;
  bool fail_;
};

}  // namespace quenlow::testing
