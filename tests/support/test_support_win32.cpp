// The environment on Windows. Both the C runtime's copy (getenv) and the process block
// (GetEnvironmentVariableW, which the product reads) are set, so either reader sees the change.
#include <windows.h>

#include <cstdlib>

#include "platform/utf16_win32.h"
#include "support/test_support.h"

namespace quenlow::testing {

void set_env(const char* name, const std::string& value) {
  const std::wstring n = platform::win::widen(name), v = platform::win::widen(value);
  ::SetEnvironmentVariableW(n.c_str(), v.c_str());
  ::_wputenv_s(n.c_str(), v.c_str());
}

void unset_env(const char* name) {
  const std::wstring n = platform::win::widen(name);
  ::SetEnvironmentVariableW(n.c_str(), nullptr);
  ::_wputenv_s(n.c_str(), L"");
}

}  // namespace quenlow::testing
