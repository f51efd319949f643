/*
 * Turns errors that nobody caught into log lines. Two paths lead to log_unhandled: the terminate
 * handler, which then aborts, and the catch-all around a thread begun by spawn, after which the
 * process goes on. install_crash_logging sets the process-wide handlers; spawn doesn't depend on
 * it.
 */
#include "base/crash.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

#include "platform/threads.h"

namespace quenlow::crash {

namespace {

void log_unhandled(const std::exception_ptr& error) {
  spdlog::critical(unhandled_message(platform::current_thread_name(), platform::is_main_thread(),
                                     describe(error)));
}

[[noreturn]] void on_terminate() {
  if (auto error = std::current_exception()) log_unhandled(error);
  else spdlog::critical("Unhandled error: terminate called without an error");
  // abort runs no exit handlers or destructors, so the log is flushed here.
  spdlog::default_logger()->flush();
  std::abort();  // the fault handler writes the stacks to crash.log
}

void log_exiting() {
  spdlog::info("App exiting");
  spdlog::default_logger()->flush();
}

}  // namespace

std::string thread_stacks(int max_frames) { return platform::all_thread_stacks(max_frames); }

std::string kind_of(const std::exception& error) {
  // Through the reference typeid sees the thrown class, not std::exception; "St13runtime_error"
  // then reads as "std::runtime_error".
  const char* mangled = typeid(error).name();
  int status = 0;
  char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string kind = status == 0 && readable ? readable : mangled;
  std::free(readable);
  // The library's inline namespaces say nothing to a reader.
  for (const std::string inner : {"__cxx11::", "__1::"})
    for (auto at = kind.find(inner); at != std::string::npos; at = kind.find(inner)) kind.erase(at, inner.size());
  return kind;
}

std::string describe(const std::exception_ptr& error) {
  try {
    // The pointer must not be null here; on_terminate checks that before logging.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return kind_of(e) + ": " + e.what();
  } catch (...) {
    return "unknown error";
  }
}

std::string unhandled_message(const std::string& thread_name, bool main_thread, const std::string& details) {
  if (main_thread) return "Unhandled error: " + details;
  return "Unhandled error in thread " + (thread_name.empty() ? std::string("?") : thread_name) + ": " + details;
}

void install_crash_logging(const std::filesystem::path& crash_log) {
  std::set_terminate(on_terminate);
  platform::install_fault_handler(crash_log);  // a file that can't be opened is ignored
  static bool registered = false;
  // Setting the terminate handler again just replaces it, but atexit adds an entry each time:
  // without the flag a second call would log the exit twice.
  if (!registered) {
    registered = true;
    std::atexit(log_exiting);
  }
}

void spawn(const std::string& name, std::function<void()> fn) {
  // The thread is detached and may outlive the caller, so it owns its name and function.
  std::thread([name, fn = std::move(fn)] {
    platform::set_thread_name(name);
    try {
      fn();
    } catch (...) {
      log_unhandled(std::current_exception());
    }
  }).detach();
}

void name_this_thread(const std::string& name) { platform::set_thread_name(name); }

}  // namespace quenlow::crash
