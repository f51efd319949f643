// Shared pieces of the fuzz harnesses: a per-process scratch folder, the process's paths pointed into
// it, and a check that stops the run (the fuzzer keeps the input that stopped it).
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "base/paths.h"

namespace quenlow::fuzz {

namespace fs = std::filesystem;

}  // namespace quenlow::fuzz

// Present in sanitizer builds: prints a summary line where the sanitizers report (libFuzzer keeps
// that open when it closes a noisy target's stderr).
extern "C" void __sanitizer_report_error_summary(const char* summary) __attribute__((weak));

namespace quenlow::fuzz {

// Stops the run with a message: a broken invariant is a finding like a crash.
[[noreturn]] inline void fail(std::string_view what) {
  const std::string line = fmt::format("FUZZ CHECK FAILED: {}", what);
  std::fprintf(stderr, "\n%s\n", line.c_str());
  std::fflush(stderr);
  if (__sanitizer_report_error_summary) __sanitizer_report_error_summary(line.c_str());
  std::abort();
}

#define FUZZ_CHECK(cond, ...)                                                                 \
  do {                                                                                        \
    if (!(cond))                                                                              \
      ::quenlow::fuzz::fail(                                                                  \
          fmt::format("{}:{}: {}: {}", __FILE__, __LINE__, #cond, fmt::format(__VA_ARGS__))); \
  } while (0)

// One scratch folder per process (made once, removed at exit): inputs reuse it rather than making
// a folder each, which would cost more than most inputs.
inline const fs::path& scratch() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "quenlow-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) fail("can't make a scratch folder");
    // FUZZ_KEEP_SCRATCH=1 keeps it for a look after a run.
    if (!std::getenv("FUZZ_KEEP_SCRATCH"))
      std::atexit([] {
        std::error_code ec;
        fs::remove_all(scratch(), ec);
      });
    else
      std::fprintf(stderr, "scratch folder: %s\n", pattern.c_str());
    return fs::path(pattern);
  }();
  return dir;
}

// Points the process's paths at <scratch>/data, with the source tree's app folder (the dashboard's
// pages and shipped data files). Called once, before any other use of the paths.
inline const paths::Paths& use_scratch_paths() {
  static const paths::Paths& p = []() -> const paths::Paths& {
    const fs::path data = scratch() / "data";
    fs::create_directories(data);
    setenv("HOLLIN_DATA", data.c_str(), 1);
    // Nothing a harness runs may reach past the scratch folder: no browser, no watcher, no catalog
    // download from the network, no start-with-the-computer entry in the real home.
    setenv("HL_TEST_HOOKS", "1", 1);
    setenv("HL_NO_WATCHER", "1", 1);
    setenv("HL_NO_TRAY", "1", 1);
    setenv("HL_STARTUP_DIR", (scratch() / "startup").c_str(), 1);
    setenv("HL_CATALOG_BASE", "http://127.0.0.1:9/", 1);
    unsetenv("VRK_RECEIVER_PORT");
    unsetenv("VRK_DASHBOARD_PORT");
    paths::use(paths::compute(paths::process_inputs()));
    return paths::get();
  }();
  return p;
}

inline void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail(fmt::format("can't write {}", path.string()));
}

inline std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Empties a folder (keeps the folder itself).
inline void clear_folder(const fs::path& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
}

// Reads inputs as a few parts: a first byte that picks a variant, then the rest split at a separator
// line, so the fuzzer can change one part without shifting the others.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : text_(reinterpret_cast<const char*>(data), size) {}

  // The first byte (0 when empty) and the bytes after it.
  uint8_t pick() const { return text_.empty() ? 0 : static_cast<uint8_t>(text_[0]); }
  std::string_view rest() const { return text_.empty() ? text_ : text_.substr(1); }
  std::string_view all() const { return text_; }

 private:
  std::string_view text_;
};

}  // namespace quenlow::fuzz
