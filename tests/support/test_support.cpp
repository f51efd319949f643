/*
 * Gives tests throwaway surroundings and small tools for files, ports, polling and timing. The
 * scoped objects change process-wide state (paths, environment) or the disk in their constructor
 * and put it back in their destructor, so nested ones have to end in reverse order. A
 * ScopedDataDir usually sits on a TempDir declared before it, so the paths are restored before the
 * folder is deleted.
 */
#include "support/test_support.h"

#include "platform/net.h"

#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quenlow::testing {

TempDir::TempDir(const std::string& prefix) {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = fs::temp_directory_path() / (prefix + "-" + std::to_string(rd()));
    // create_directory answers false when the name already exists, so a folder left by another run
    // is never adopted: the loop draws a new random number instead.
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("can't make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable again first.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  // The iterator yields only what lies below path_, so the folder itself needs its own call.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

ScopedDataDir::ScopedDataDir(const fs::path& data, int receiver_port, int dashboard_port) {
  previous_ = paths::get();
  paths::Inputs in = paths::process_inputs();
  in.packaged = false;
  // Answers for one variable only, so ports or folders set in the real environment don't reach the
  // computed paths.
  in.env = [data](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "HOLLIN_DATA") return data.string();
    return std::nullopt;
  };
  paths::Paths p = paths::compute(in);
  // 0 means not given and keeps the computed port.
  if (receiver_port) p.RECEIVER_PORT = receiver_port;
  if (dashboard_port) p.DASHBOARD_PORT = dashboard_port;
  paths::use(p);
}

ScopedDataDir::~ScopedDataDir() {
  if (previous_) paths::use(*previous_);
}

int free_port() {
  const int port = platform::free_loopback_port();
  if (port <= 0) throw std::runtime_error("can't find a free port");
  return port;
}

void write_text(const fs::path& path, const std::string& text) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string read_text(const fs::path& path) {
  // A file that can't be opened reads as an empty string, not as an error.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

fs::path bin_dir() {
#ifdef QUENLOW_BIN_DIR
  return QUENLOW_BIN_DIR;
#else
  return fs::current_path();
#endif
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
  // Copied into a string at once, because changing the variable may invalidate the pointer getenv
  // returned.
  if (const char* old = std::getenv(name)) old_ = old;
  if (value)
    set_env(name_.c_str(), *value);
  else
    unset_env(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    set_env(name_.c_str(), *old_);
  else
    unset_env(name_.c_str());
}

bool wait_until(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!ready()) {
    // The clock is read only after `ready` has said no, so even a zero time-out asks once.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

double keep_alive_round_trips_ms(int port, const std::string& path, int count) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_read_timeout(20, 0);
  if (!client.Get(path)) return 3.6e6;  // the connection is open before the clock starts
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    auto res = client.Get(path);
    if (!res || res->status != 200) return 3.6e6;
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace quenlow::testing
