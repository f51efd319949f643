/*
 * Answers each question afresh from the environment, /proc or a POSIX call, keeping no state;
 * failed lookups give an empty or fallback value.
 */
#include <pwd.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/system.h"

namespace quenlow::platform {

std::filesystem::path executable_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without a readable /proc link the path is empty.
  return ec ? std::filesystem::path() : p;
}

std::filesystem::path home_dir() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  // The user database serves when HOME is unset or empty.
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string os_version() {
  utsname name{};
  if (::uname(&name) != 0) return "unknown system";
  return std::string(name.sysname) + " " + name.release;
}

size_t resident_bytes() {
  // statm: total and resident size in pages.
  std::ifstream statm("/proc/self/statm");
  size_t total = 0, resident = 0;
  if (!(statm >> total >> resident)) return 0;
  const long page = ::sysconf(_SC_PAGESIZE);
  // For example, 2500 resident pages of 4096 bytes give 10,240,000 bytes.
  return page > 0 ? resident * static_cast<size_t>(page) : 0;
}

namespace {
double seconds(const rusage& r) {
  // User 1.7 s and system 0.6 s give 1 + 1,300,000 / 1e6 = 2.3; the microsecond sum may pass a
  // million without a carry.
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}
}  // namespace

CpuTimes cpu_times() {
  rusage self{}, children{};
  ::getrusage(RUSAGE_SELF, &self);
  ::getrusage(RUSAGE_CHILDREN, &children);
  return {seconds(self), seconds(children)};
}

}  // namespace quenlow::platform
