#include <windows.h>

#include <system_error>

#include "platform/files.h"
#include "platform/utf16_win32.h"

namespace quenlow::platform {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path) {
  const DWORD code = GetLastError();
  throw std::system_error(static_cast<int>(code), std::system_category(), what + " " + utf8(path));
}

struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

}  // namespace

void write_file_durable(const fs::path& path, std::string_view data) {
  Handle file{CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) fail("can't open", path);
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file.h, p, chunk, &written, nullptr)) fail("can't write", path);
    p += written;
    left -= written;
  }
  if (!FlushFileBuffers(file.h)) fail("can't flush", path);
  const HANDLE h = file.h;
  file.h = INVALID_HANDLE_VALUE;
  if (!CloseHandle(h)) fail("can't close", path);
}

void replace_file_durable(const fs::path& from, const fs::path& to) {
  // Write-through: the call returns only once the rename is on the disk.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    fail("can't replace", to);
}

std::optional<FileStat> file_stat(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
  ULARGE_INTEGER t;
  t.LowPart = data.ftLastWriteTime.dwLowDateTime;
  t.HighPart = data.ftLastWriteTime.dwHighDateTime;
  ULARGE_INTEGER size;
  size.LowPart = data.nFileSizeLow;
  size.HighPart = data.nFileSizeHigh;
  // 100 ns ticks since 1601-01-01 to nanoseconds since 1970-01-01.
  constexpr int64_t kEpochTicks = 116444736000000000LL;
  return FileStat{(static_cast<int64_t>(t.QuadPart) - kEpochTicks) * 100, size.QuadPart};
}

}  // namespace quenlow::platform
