/*
 * Starts processes from a single quoted command line and follows them through handles or by pid.
 * start_process closes both handles at once and returns only the pid, while start_background
 * leaves the process handle to a WinProcess, which closes it on destruction. Console events arrive
 * on a system thread that only sets an event; a detached thread waits for it and runs the callback
 * last stored.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/process.h"
#include "platform/threads.h"
#include "platform/utf16_win32.h"
#include "platform/files.h"

namespace quenlow::platform {

namespace {

HANDLE g_stop_event = nullptr;
std::once_flag g_stop_once;
std::mutex g_stop_mutex;
std::function<void()> g_stop_fn;  // guarded by g_stop_mutex

// Runs on a thread the system makes; returning TRUE for a close/logoff/shutdown gives us a few seconds
// to stop before the process is ended, so the handler waits a little for the stop to happen.
BOOL WINAPI on_console_event(DWORD type) {
  SetEvent(g_stop_event);
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) Sleep(4000);
  return TRUE;
}

// One argument quoted the way CommandLineToArgvW and the C runtime read it back.
std::wstring quote_arg(const std::wstring& arg) {
  // An empty argument must be quoted too, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  // The loop has no end condition here: it leaves through the break below, after counting any
  // backslashes that end the argument.
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == arg.size()) {
      out.append(backslashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      // With one backslash before a quote, 1 * 2 + 1 = 3 are written: two read back as the
      // backslash, the third escapes the quote.
      out.append(backslashes * 2 + 1, L'\\');
      out += L'"';
    } else {
      // Backslashes not followed by a quote are read literally and stay as they are.
      out.append(backslashes, L'\\');
      out += arg[i];
    }
  }
  out += L'"';
  return out;
}

}  // namespace

Pid current_pid() { return static_cast<Pid>(GetCurrentProcessId()); }

std::optional<Pid> start_process(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::wstring cmd = quote_arg(program.wstring());
  for (const auto& a : args) cmd += L" " + quote_arg(win::widen(a));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
  if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return std::nullopt;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<Pid>(pi.dwProcessId);
}

namespace {
class WinProcess : public StartedProcess {
 public:
  WinProcess(HANDLE h, Pid pid) : handle_(h), pid_(pid) {}
  ~WinProcess() override { CloseHandle(handle_); }
  Pid pid() const override { return pid_; }
  std::optional<int> wait_exit(std::chrono::milliseconds timeout) override {
    if (WaitForSingleObject(handle_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    // The open handle keeps the exit code readable after the end, so repeated calls need no stored
    // copy.
    if (!GetExitCodeProcess(handle_, &code)) return std::nullopt;
    return static_cast<int>(code);
  }

 private:
  HANDLE handle_;
  Pid pid_;
};
}  // namespace

std::unique_ptr<StartedProcess> start_background(const std::filesystem::path& program,
                                                 const std::vector<std::string>& args) {
  std::wstring cmd = quote_arg(program.wstring());
  for (const auto& a : args) cmd += L" " + quote_arg(win::widen(a));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &si, &pi))
    return nullptr;
  CloseHandle(pi.hThread);
  // Ownership of the process handle passes to the WinProcess; only the thread handle is closed
  // here.
  return std::make_unique<WinProcess>(pi.hProcess, static_cast<Pid>(pi.dwProcessId));
}

bool process_exists(Pid pid) {
  if (pid <= 0) return false;
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!h) return GetLastError() == ERROR_ACCESS_DENIED;  // there, but someone else's
  DWORD code = 0;
  const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  CloseHandle(h);
  return running;
}

bool end_process(Pid pid) {
  if (pid <= 0) return false;
  HANDLE h = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!h) return false;
  // A process that already ended is "not there", even while its object lingers.
  DWORD code = 0;
  // The order matters: the code is read first, and only a process still active is terminated,
  // leaving 1 as its exit code.
  const bool ok = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE && TerminateProcess(h, 1) != 0;
  CloseHandle(h);
  return ok;
}

void on_stop_request(std::function<void()> fn) {
  {
    std::lock_guard lock(g_stop_mutex);
    g_stop_fn = std::move(fn);
  }
  std::call_once(g_stop_once, [] {
    // Auto-reset and initially unset: a successful wait clears it, and several events set before
    // that wait merge into one callback run.
    g_stop_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::thread([] {
      set_thread_name("stop request");
      for (;;) {
        if (WaitForSingleObject(g_stop_event, INFINITE) != WAIT_OBJECT_0) continue;
        std::function<void()> f;
        {
          std::lock_guard lock(g_stop_mutex);
          // Copied under the lock and called outside it, so a slow callback doesn't block a caller
          // replacing it.
          f = g_stop_fn;
        }
        if (f) f();
      }
    }).detach();
    // Registered last, since on_console_event uses the event created above.
    SetConsoleCtrlHandler(on_console_event, TRUE);
  });
}

void exit_now(int code) {
  // Neither way of ending below flushes the C streams, so buffered output would be lost without
  // this.
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  // Reached only if TerminateProcess fails; it keeps the [[noreturn]] promise.
  std::_Exit(code);
}

}  // namespace quenlow::platform
