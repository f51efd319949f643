/*
 * Starts programs with posix_spawn and follows them by pid through waitpid and kill. A stop signal
 * passes from the handler through a semaphore to a detached thread, which runs the stored callback
 * outside signal context, where locking and allocating are allowed. The system hands out a child's
 * exit status once, so wait_exit and process_exists compete for it: whichever reaps the child
 * first takes it.
 */
#include <semaphore.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/process.h"
#include "platform/threads.h"

extern char** environ;

namespace quenlow::platform {

namespace {
sem_t g_stop_sem;
std::once_flag g_stop_once;
std::mutex g_stop_mutex;
std::function<void()> g_stop_fn;  // guarded by g_stop_mutex

// Only sem_post here: it is safe inside a signal handler.
void on_stop_signal(int) { ::sem_post(&g_stop_sem); }
}  // namespace

Pid current_pid() { return ::getpid(); }

std::optional<Pid> start_process(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> all{program.string()};
  all.insert(all.end(), args.begin(), args.end());
  // These pointers borrow from the strings in `all`, which must not change or go away before the
  // spawn; the null marks the end of the list.
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
  return pid;
}

namespace {
class PosixProcess : public StartedProcess {
 public:
  explicit PosixProcess(pid_t pid) : pid_(pid) {}
  Pid pid() const override { return pid_; }
  std::optional<int> wait_exit(std::chrono::milliseconds timeout) override {
    // Once reaped, the child can't be waited for again, so later calls answer from the stored
    // code.
    if (code_) return code_;
    // No waitpid with a time-out: look every few milliseconds until the deadline.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        // A normal exit(3) gives 3; death by SIGTERM (15) gives 128 + 15 = 143, as shells report
        // it.
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return code_;
      }
      if (r < 0) return std::nullopt;  // reaped elsewhere: its code is gone
      // Tested after waitpid, so a zero timeout still looks once.
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  pid_t pid_;
  std::optional<int> code_;
};
}  // namespace

std::unique_ptr<StartedProcess> start_background(const std::filesystem::path& program,
                                                 const std::vector<std::string>& args) {
  auto pid = start_process(program, args);
  if (!pid) return nullptr;
  return std::make_unique<PosixProcess>(static_cast<pid_t>(*pid));
}

bool process_exists(Pid pid) {
  // Zero and negative values address process groups in waitpid and kill, not one process.
  if (pid <= 0) return false;
  int status = 0;
  // Reap our own finished child so it doesn't linger as a zombie that still "exists".
  if (::waitpid(static_cast<pid_t>(pid), &status, WNOHANG) == pid) return false;
  // Signal 0 delivers nothing and only checks; EPERM means the process is there but belongs to
  // another user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool end_process(Pid pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGTERM) == 0; }

void on_stop_request(std::function<void()> fn) {
  {
    std::lock_guard lock(g_stop_mutex);
    g_stop_fn = std::move(fn);
  }
  std::call_once(g_stop_once, [] {
    ::sem_init(&g_stop_sem, 0, 0);
    std::thread([] {
      set_thread_name("stop request");
      for (;;) {
        // A wait interrupted by a signal fails without taking a count, so it is simply repeated.
        if (::sem_wait(&g_stop_sem) != 0) continue;
        std::function<void()> f;
        {
          std::lock_guard lock(g_stop_mutex);
          // Copied so that the callback runs without the lock and may itself call on_stop_request.
          f = g_stop_fn;
        }
        if (f) f();
      }
    }).detach();
    // The handlers go in last, because on_stop_signal needs the semaphore to be initialised.
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
  });
}

void exit_now(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace quenlow::platform
