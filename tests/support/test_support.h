// Helpers shared by the unit and integration tests: temporary folders, free ports, child programs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/paths.h"

namespace quenlow::testing {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "quenlow-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Points the process's paths at `data` (as HOLLIN_DATA would) for the lifetime of the object.
class ScopedDataDir {
 public:
  explicit ScopedDataDir(const fs::path& data, int receiver_port = 0, int dashboard_port = 0);
  ~ScopedDataDir();
  const paths::Paths& paths() const { return paths::get(); }

 private:
  std::optional<paths::Paths> previous_;
};

// A TCP port on 127.0.0.1 that nothing listens on right now.
int free_port();

// Writes a file, creating its folder.
void write_text(const fs::path& path, const std::string& text);
std::string read_text(const fs::path& path);

// Where the built programs are (integration tests).
fs::path bin_dir();

// Environment variables of this process (UTF-8), for tests of code that reads them.
void set_env(const char* name, const std::string& value);
void unset_env(const char* name);

// Sets (or, given nothing, removes) an environment variable until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

#ifndef _WIN32
// A program started by the test, with extra environment variables and its output in files.
// The destructor kills it (SIGKILL) if it still runs.
class ChildProcess {
 public:
  ChildProcess(const fs::path& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env, const fs::path& output_dir);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  int pid() const { return pid_; }
  bool running();
  void signal(int sig);
  // Waits for the exit; gives the exit code (128 + signal for a signal), or nothing on time-out.
  std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  std::string stdout_text() const;
  std::string stderr_text() const;

 private:
  int pid_ = -1;
  std::optional<int> exit_code_;
  fs::path out_, err_;
};

// The dashboard of one of our programs ("quenlow-dashboard", or "quenlow --background", which also
// gets a free receiver port and no tray), started on a free loopback port with the data folder
// `root`/data and the app folder `root`/app (created when missing), without the watcher; ready when
// the constructor returns (it throws when the dashboard never answers). Stopped when it goes.
class RunningDashboard {
 public:
  explicit RunningDashboard(const fs::path& root, const std::string& program = "quenlow-dashboard",
                            std::map<std::string, std::string> extra_env = {});
  int port() const { return port_; }
  ChildProcess& process() { return *child_; }

 private:
  int port_ = 0;
  std::unique_ptr<ChildProcess> child_;
};
#endif

// A count-down latch on a mutex and a condition variable. std::latch waits through the library's
// atomic wait, which can miss a wake-up with the Windows toolchain and hang a test for good.
class Latch {
 public:
  explicit Latch(int count) : count_(count) {}
  void arrive_and_wait() {
    std::unique_lock lock(mutex_);
    if (--count_ <= 0) {
      cv_.notify_all();
      return;
    }
    cv_.wait(lock, [this] { return count_ <= 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int count_;  // guarded by mutex_
};

// Milliseconds taken by `count` sequential GETs of `path` on one kept-alive connection to 127.0.0.1:port
// (a failed request counts as an hour, so a broken server never passes a time bound).
double keep_alive_round_trips_ms(int port, const std::string& path, int count);

// Polls `ready` every few milliseconds until it answers true or the time runs out.
bool wait_until(const std::function<bool()>& ready,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace quenlow::testing
