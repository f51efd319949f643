// Thread names and stack capture on Linux. The fatal-fault path runs inside a signal handler, so it uses
// only raw system calls, fixed arrays and atomics; the frames of another thread are taken by that thread
// itself, in the handler of a real-time signal sent to it.
#include <cxxabi.h>
#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/threads.h"

namespace quenlow::platform {

namespace {

constexpr int kMaxFrames = 64;
constexpr int kNameSlots = 512;
constexpr int kNameLen = 64;
constexpr long kAnswerWaitNs = 300'000'000;  // how long to wait for one thread's stack

long gettid_raw() { return ::syscall(SYS_gettid); }

// Names of the threads named through set_thread_name; read lock-free from signal handlers.
struct NameSlot {
  std::atomic<long> tid{0};
  char name[kNameLen] = {};
};
NameSlot g_names[kNameSlots];
std::atomic<int> g_names_used{0};

// One request for a thread's frames at a time; the answer is written by the target in its handler.
std::atomic<long> g_target{0};
std::atomic<int> g_answered{0};
void* g_frames[kMaxFrames];
int g_frame_count = 0;
std::mutex g_request_mutex;  // serialises all_thread_stacks callers

int g_crash_fd = -1;
std::atomic<int> g_crashing{0};

int dump_signal() { return SIGRTMIN + 4; }

void on_dump_signal(int) {
  const int saved = errno;
  if (g_target.load(std::memory_order_acquire) == gettid_raw()) {
    g_frame_count = ::backtrace(g_frames, kMaxFrames);
    g_answered.store(1, std::memory_order_release);
  }
  errno = saved;
}

// --- small signal-safe helpers -------------------------------------------------------------------

void put(int fd, const char* s) {
  size_t n = std::strlen(s);
  while (n > 0) {
    const ssize_t w = ::write(fd, s, n);
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

void put_num(int fd, long v) {
  char buf[24];
  int i = sizeof buf - 1;
  buf[i] = 0;
  const bool neg = v < 0;
  unsigned long u = neg ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
  do buf[--i] = static_cast<char>('0' + u % 10);
  while ((u /= 10) && i > 1);
  if (neg) buf[--i] = '-';
  put(fd, buf + i);
}

// The thread's name: ours when the OS still holds its prefix (a recycled id gets a new name), else the OS's.
void thread_name_of(long tid, char* out, size_t cap) {
  out[0] = 0;
  char comm[32] = {};
  char path[64] = "/proc/self/task/";
  {
    char num[24];
    int i = sizeof num - 1;
    num[i] = 0;
    unsigned long u = static_cast<unsigned long>(tid);
    do num[--i] = static_cast<char>('0' + u % 10);
    while ((u /= 10) && i > 0);
    std::strcat(path, num + i);
    std::strcat(path, "/comm");
  }
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    const ssize_t n = ::read(fd, comm, sizeof comm - 1);
    ::close(fd);
    if (n > 0) comm[n] = 0;
    for (char* c = comm; *c; ++c)
      if (*c == '\n') *c = 0;
  }
  const int used = g_names_used.load(std::memory_order_acquire);
  for (int i = 0; i < used && i < kNameSlots; ++i) {
    if (g_names[i].tid.load(std::memory_order_acquire) != tid) continue;
    const char* ours = g_names[i].name;
    if (comm[0] == 0 || std::strncmp(ours, comm, std::strlen(comm)) == 0) {
      std::strncpy(out, ours, cap - 1);
      out[cap - 1] = 0;
      return;
    }
  }
  std::strncpy(out, comm, cap - 1);
  out[cap - 1] = 0;
}

// Calls fn(tid) for every thread of the process, reading /proc/self/task with raw system calls.
template <typename Fn>
void for_each_thread(Fn&& fn) {
  const int fd = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  alignas(8) char buf[4096];
  for (;;) {
    const long n = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
    if (n <= 0) break;
    for (long off = 0; off < n;) {
      struct Entry {
        uint64_t ino;
        int64_t off;
        unsigned short reclen;
        unsigned char type;
        char name[1];
      };
      const auto* e = reinterpret_cast<const Entry*>(buf + off);
      long tid = 0;
      bool digits = e->name[0] != 0;
      for (const char* c = e->name; *c; ++c) {
        if (*c < '0' || *c > '9') digits = false;
        else tid = tid * 10 + (*c - '0');
      }
      if (digits) fn(tid);
      off += e->reclen;
    }
  }
  ::close(fd);
}

// Takes another thread's frames into g_frames; false when it didn't answer in time.
bool request_frames(long tid) {
  g_answered.store(0, std::memory_order_release);
  g_target.store(tid, std::memory_order_release);
  if (::syscall(SYS_tgkill, ::getpid(), tid, dump_signal()) != 0) return false;
  timespec step{0, 1'000'000};
  for (long waited = 0; waited < kAnswerWaitNs; waited += step.tv_nsec) {
    if (g_answered.load(std::memory_order_acquire)) {
      g_target.store(0, std::memory_order_release);
      return true;
    }
    ::nanosleep(&step, nullptr);
  }
  g_target.store(0, std::memory_order_release);
  return false;
}

void ensure_dump_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    void* warm[4];
    ::backtrace(warm, 4);  // loads the unwinder now, so the handlers never allocate for it
    struct sigaction sa {};
    sa.sa_handler = on_dump_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(dump_signal(), &sa, nullptr);
  });
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    default: return "signal";
  }
}

void write_thread(int fd, long tid, void* const* frames, int count, int skip) {
  char name[kNameLen];
  thread_name_of(tid, name, sizeof name);
  put(fd, "--- ");
  put(fd, name[0] ? name : "?");
  put(fd, " (thread ");
  put_num(fd, tid);
  put(fd, ")\n");
  if (count > skip) ::backtrace_symbols_fd(frames + skip, count - skip, fd);
  else put(fd, "(no stack)\n");
}

void on_fatal_signal(int sig, siginfo_t*, void*) {
  if (g_crashing.exchange(1) == 0 && g_crash_fd >= 0) {
    const int fd = g_crash_fd;
    put(fd, "\n=== Fatal signal ");
    put_num(fd, sig);
    put(fd, " (");
    put(fd, signal_name(sig));
    put(fd, ") in process ");
    put_num(fd, ::getpid());
    put(fd, " at Unix time ");
    put_num(fd, static_cast<long>(::time(nullptr)));
    put(fd, " ===\n");
    const long self = gettid_raw();
    void* own[kMaxFrames];
    write_thread(fd, self, own, ::backtrace(own, kMaxFrames), 0);
    for_each_thread([&](long tid) {
      if (tid == self) return;
      if (request_frames(tid)) write_thread(fd, tid, g_frames, g_frame_count, 2);
      else write_thread(fd, tid, nullptr, 0, 0);
    });
    ::fsync(fd);
  }
  // SA_RESETHAND put the default action back: re-raise so the process dies of this signal.
  ::raise(sig);
}

std::string demangle_line(const char* line) {
  // "binary(mangled+0x12) [0xaddr]" → "binary(readable+0x12) [0xaddr]"
  std::string s = line;
  const auto open = s.find('(');
  const auto plus = s.find('+', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return s;
  const std::string mangled = s.substr(open + 1, plus - open - 1);
  int status = 0;
  char* readable = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  if (status == 0 && readable) s = s.substr(0, open + 1) + readable + s.substr(plus);
  std::free(readable);
  return s;
}

}  // namespace

void set_thread_name(const std::string& name) {
  ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
  const long tid = gettid_raw();
  const int used = g_names_used.load(std::memory_order_acquire);
  for (int i = 0; i < used && i < kNameSlots; ++i) {
    if (g_names[i].tid.load(std::memory_order_acquire) == tid) {
      std::strncpy(g_names[i].name, name.c_str(), kNameLen - 1);
      return;
    }
  }
  const int slot = g_names_used.fetch_add(1);
  if (slot >= kNameSlots) return;  // full: the OS's shortened name still serves
  std::strncpy(g_names[slot].name, name.c_str(), kNameLen - 1);
  g_names[slot].tid.store(tid, std::memory_order_release);
}

std::string current_thread_name() {
  const long tid = gettid_raw();
  const int used = g_names_used.load(std::memory_order_acquire);
  for (int i = 0; i < used && i < kNameSlots; ++i)
    if (g_names[i].tid.load(std::memory_order_acquire) == tid) return g_names[i].name;
  return {};
}

bool is_main_thread() { return gettid_raw() == ::getpid(); }

std::string all_thread_stacks(int max_frames) {
  ensure_dump_handler();
  std::lock_guard lock(g_request_mutex);
  const long self = gettid_raw();
  std::string out;
  auto add = [&](long tid, void* const* frames, int count, int skip) {
    char name[kNameLen];
    thread_name_of(tid, name, sizeof name);
    if (!out.empty()) out += "\n";
    out += "--- ";
    out += name[0] ? name : std::to_string(tid);
    out += "\n";
    const int shown = std::max(0, std::min(count - skip, max_frames));
    if (shown == 0) {
      out += "(no stack)\n";
      return;
    }
    char** lines = ::backtrace_symbols(frames + skip, shown);
    for (int i = 0; i < shown; ++i) {
      out += "  ";
      out += lines ? demangle_line(lines[i]) : "?";
      out += "\n";
    }
    std::free(lines);
  };
  std::vector<long> tids;
  for_each_thread([&](long tid) { tids.push_back(tid); });
  for (long tid : tids) {
    if (tid == self) {
      void* own[kMaxFrames];
      add(tid, own, ::backtrace(own, kMaxFrames), 1);
    } else if (request_frames(tid)) {
      add(tid, g_frames, g_frame_count, 2);
    } else {
      add(tid, nullptr, 0, 0);
    }
  }
  return out;
}

bool install_fault_handler(const std::filesystem::path& crash_log) {
  ensure_dump_handler();
  g_crash_fd = ::open(crash_log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // A stack of its own for the main thread, so a stack overflow there can still be reported.
  static char alt_stack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = alt_stack;
  ss.ss_size = sizeof alt_stack;
  ::sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_sigaction = on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE}) ::sigaction(sig, &sa, nullptr);
  return g_crash_fd >= 0;
}

}  // namespace quenlow::platform
