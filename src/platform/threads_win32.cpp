// Thread names and stack capture on Windows. Another thread's frames are taken by suspending it and
// unwinding from its saved context with the x64 unwind tables; names come from our own table (the
// system's copy, SetThreadDescription, is for debuggers). Frames show as module+offset.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/threads.h"
#include "platform/utf16_win32.h"

namespace quenlow::platform {

namespace {

constexpr int kMaxFrames = 64;

const DWORD g_main_tid = GetCurrentThreadId();  // static initialisation runs on the first thread

std::mutex g_names_mutex;
std::map<DWORD, std::string>& names() {  // guarded by g_names_mutex; never destroyed (used at exit)
  static auto* m = new std::map<DWORD, std::string>();
  return *m;
}

std::mutex g_stacks_mutex;  // one capture at a time: suspending threads from two places could deadlock
HANDLE g_crash_file = INVALID_HANDLE_VALUE;
std::atomic<int> g_crashing{0};

std::string name_of(DWORD tid) {
  std::lock_guard lock(g_names_mutex);
  auto it = names().find(tid);
  return it == names().end() ? std::string() : it->second;
}

// Walks a stack from a context; each frame's address goes to `out`.
int unwind(CONTEXT ctx, DWORD64* out, int max) {
  int n = 0;
#if defined(_M_X64) || defined(__x86_64__)
  while (n < max && ctx.Rip) {
    out[n++] = ctx.Rip;
    DWORD64 base = 0;
    PRUNTIME_FUNCTION fn = RtlLookupFunctionEntry(ctx.Rip, &base, nullptr);
    if (!fn) {  // a leaf function: the return address is on top of the stack
      ctx.Rip = *reinterpret_cast<DWORD64*>(ctx.Rsp);
      ctx.Rsp += 8;
    } else {
      PVOID handler_data = nullptr;
      DWORD64 frame = 0;
      RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, ctx.Rip, fn, &ctx, &handler_data, &frame, nullptr);
    }
  }
#endif
  return n;
}

std::string describe(DWORD64 addr) {
  HMODULE module = nullptr;
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(addr), &module)) {
    wchar_t path[MAX_PATH];
    const DWORD len = GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring file(path, len);
    const auto slash = file.find_last_of(L"\\/");
    if (slash != std::wstring::npos) file.erase(0, slash + 1);
    return fmt::format("{}+0x{:x}", win::narrow(file), addr - reinterpret_cast<DWORD64>(module));
  }
  return fmt::format("0x{:x}", addr);
}

std::string format_thread(DWORD tid, const DWORD64* frames, int count, int max_frames) {
  std::string name = name_of(tid);
  std::string out = fmt::format("--- {}\n", name.empty() ? std::to_string(tid) : name);
  if (count <= 0) return out + "(no stack)\n";
  for (int i = 0; i < count && i < max_frames; ++i) out += "  " + describe(frames[i]) + "\n";
  return out;
}

std::vector<DWORD> thread_ids() {
  std::vector<DWORD> ids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 te{};
  te.dwSize = sizeof te;
  const DWORD pid = GetCurrentProcessId();
  for (BOOL ok = Thread32First(snap, &te); ok; ok = Thread32Next(snap, &te))
    if (te.th32OwnerProcessID == pid) ids.push_back(te.th32ThreadID);
  CloseHandle(snap);
  return ids;
}

// Another thread's frames: suspend, read its context, unwind, resume.
int other_thread_frames(DWORD tid, DWORD64* frames, int max) {
  HANDLE h = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, tid);
  if (!h) return 0;
  int n = 0;
  if (SuspendThread(h) != static_cast<DWORD>(-1)) {
    CONTEXT ctx{};
    ctx.ContextFlags = CONTEXT_FULL;
    if (GetThreadContext(h, &ctx)) n = unwind(ctx, frames, max);
    ResumeThread(h);
  }
  CloseHandle(h);
  return n;
}

std::string stacks_from(const CONTEXT* own_context, int max_frames) {
  std::lock_guard lock(g_stacks_mutex);
  const DWORD self = GetCurrentThreadId();
  std::string out;
  for (DWORD tid : thread_ids()) {
    DWORD64 frames[kMaxFrames];
    int n = 0;
    if (tid == self) {
      CONTEXT ctx{};
      if (own_context) ctx = *own_context;
      else RtlCaptureContext(&ctx);
      n = unwind(ctx, frames, kMaxFrames);
    } else {
      n = other_thread_frames(tid, frames, kMaxFrames);
    }
    if (!out.empty()) out += "\n";
    out += format_thread(tid, frames, n, max_frames);
  }
  return out;
}

void write_crash(const std::string& header, const CONTEXT* ctx) {
  if (g_crashing.exchange(1) != 0 || g_crash_file == INVALID_HANDLE_VALUE) return;
  const std::string text = header + stacks_from(ctx, kMaxFrames);
  DWORD written = 0;
  WriteFile(g_crash_file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  FlushFileBuffers(g_crash_file);
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
  const DWORD code = info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0;
  write_crash(fmt::format("\n=== Fatal exception 0x{:08x} in process {} at Unix time {} ===\n", code,
                          GetCurrentProcessId(), static_cast<long long>(time(nullptr))),
              info ? info->ContextRecord : nullptr);
  return EXCEPTION_CONTINUE_SEARCH;
}

void on_abort(int sig) {
  write_crash(fmt::format("\n=== Fatal signal {} (SIGABRT) in process {} at Unix time {} ===\n", sig,
                          GetCurrentProcessId(), static_cast<long long>(time(nullptr))),
              nullptr);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

void set_thread_name(const std::string& name) {
  {
    std::lock_guard lock(g_names_mutex);
    names()[GetCurrentThreadId()] = name;
  }
  // Looked up at run time: older Windows versions lack it.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description = reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set_description) set_description(GetCurrentThread(), win::widen(name).c_str());
}

std::string current_thread_name() { return name_of(GetCurrentThreadId()); }

bool is_main_thread() { return GetCurrentThreadId() == g_main_tid; }

std::string all_thread_stacks(int max_frames) { return stacks_from(nullptr, max_frames); }

bool install_fault_handler(const std::filesystem::path& crash_log) {
  g_crash_file = CreateFileW(crash_log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  SetUnhandledExceptionFilter(on_unhandled_exception);
  std::signal(SIGABRT, on_abort);
  return g_crash_file != INVALID_HANDLE_VALUE;
}

}  // namespace quenlow::platform
