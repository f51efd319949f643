#include <windows.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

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

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Renames with POSIX semantics (Windows 10 1607 and later, NTFS): the name moves even while readers
// that share deleting hold the old file, and they keep reading the version they opened. The
// declarations are ours: older headers lack the flags field and the information class.
bool rename_posix_semantics(const fs::path& from, const fs::path& to) {
  constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
  constexpr DWORD kReplaceIfExists = 0x1, kPosixSemantics = 0x2;
  Handle file{CreateFileW(from.c_str(), DELETE | GENERIC_WRITE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) return false;
  const std::wstring& name = to.native();
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  const DWORD flags = kReplaceIfExists | kPosixSemantics;
  std::memcpy(info, &flags, sizeof flags);  // the flags share their place with ReplaceIfExists
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
  if (!SetFileInformationByHandle(file.h, kFileRenameInfoEx, info, static_cast<DWORD>(buffer.size()))) return false;
  FlushFileBuffers(file.h);  // what MOVEFILE_WRITE_THROUGH gives the plain move
  return true;
}

}  // namespace

std::optional<std::string> read_file(const fs::path& path) {
  // Shared for deleting: the receiver replaces state.json while the dashboard reads it.
  Handle file{CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.h, &size)) return std::nullopt;
  std::string out(size.QuadPart > 0 ? static_cast<size_t>(size.QuadPart) + 1 : 4096, '\0');
  size_t used = 0;
  for (;;) {
    if (used == out.size()) out.resize(out.size() * 2);
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(out.size() - used, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file.h, out.data() + used, chunk, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    used += got;
  }
  out.resize(used);
  return out;
}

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

void resize_file(const fs::path& path, uint64_t size) {
  Handle file{CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) fail("can't open", path);
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(file.h, at, nullptr, FILE_BEGIN) || !SetEndOfFile(file.h)) fail("can't resize", path);
}

void replace_file_durable(const fs::path& from, const fs::path& to) {
  for (int attempt = 0;; ++attempt) {
    // Write-through: the call returns only once the rename is on the disk.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return;
    const DWORD code = GetLastError();
    if (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) fail("can't replace", to);
    // The old file is open: by a reader sharing deleting (ours), which a POSIX-semantics rename
    // passes; or by one that doesn't (a virus scanner, a backup tool), which lets go soon.
    if (rename_posix_semantics(from, to)) return;
    if (attempt == 12) {
      SetLastError(code);
      fail("can't replace", to);
    }
    Sleep(std::min(1u << attempt, 200u));  // about a second in all
  }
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
