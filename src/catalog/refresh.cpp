/*
 * Runs one catalog download at a time on a detached thread and keeps its state for polling.
 * refresh_catalog claims the running flag and starts work, which feeds on_progress and records the
 * outcome; refresh_status reports that same mutex-guarded state as JSON.
 */
#include "catalog/refresh.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "base/paths.h"
#include "catalog/fetch_catalog.h"
#include "util/text.h"

namespace quenlow::refresh {

namespace {

constexpr size_t MAX_OUTPUT = 2000;

struct Status {
  bool running = false;
  std::optional<double> last;
  std::optional<bool> ok;
  std::string output;
  std::optional<std::string> progress;
};

std::mutex g_mutex;
Status g_status;  // guarded by g_mutex


void on_progress(const std::string& line) {
  const std::string text = text::trim(line);
  std::lock_guard lock(g_mutex);
  g_status.progress = text;
  g_status.output += text;
  g_status.output += '\n';
  // Drops the oldest bytes: at 2030 the first 30 go, so the newest lines stay.
  if (g_status.output.size() > MAX_OUTPUT) g_status.output.erase(0, g_status.output.size() - MAX_OUTPUT);
}

double now_seconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

void work(const std::function<void()>& completion) {
  bool good = false;
  std::optional<std::string> error;
  try {
    fetch_catalog::Options options;
    options.details = {"research"};
    options.progress = on_progress;
    const auto failures = fetch_catalog::run(options);
    // run returns normally even with failures: 50 still count as good, 51 do not.
    good = failures.size() <= fetch_catalog::MAX_FAILURES && std::filesystem::exists(paths::get().CATALOG / "version.txt");
    {
      std::lock_guard lock(g_mutex);
      g_status.ok = good;
    }
    // Called without the lock, as g_mutex is not recursive and a completion that asks for
    // refresh_status would deadlock. A throw from here turns ok back to false below.
    if (good && completion) completion();
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown error";
  }
  if (error) spdlog::error("catalog refresh failed: {}", *error);
  std::lock_guard lock(g_mutex);
  if (error) {
    g_status.ok = false;
    g_status.output = *error;
  }
  // Cleared only after the completion has returned, so no second refresh can overlap it.
  g_status.running = false;
  g_status.last = now_seconds();
}

}  // namespace

bool refresh_catalog(std::function<void()> completion) {
  {
    std::lock_guard lock(g_mutex);
    // Tested and set under one lock, so two callers can't both start a run.
    if (g_status.running) return false;
    g_status.running = true;
    g_status.output.clear();
    g_status.progress = "Starting...";
  }
  try {
    // Detached: a refresh still running when the program quits ends with the process.
    std::thread([completion = std::move(completion)] { work(completion); }).detach();
  } catch (...) {
    // No thread started, so work will never clear the flag; left set, it would refuse every later
    // refresh.
    std::lock_guard lock(g_mutex);
    g_status.running = false;
    throw;
  }
  return true;
}

Json refresh_status() {
  std::lock_guard lock(g_mutex);
  Json out = Json::object();
  out["running"] = g_status.running;
  out["last"] = g_status.last ? Json(*g_status.last) : Json(nullptr);
  out["ok"] = g_status.ok ? Json(*g_status.ok) : Json(nullptr);
  out["output"] = g_status.output;
  if (g_status.progress) out["progress"] = *g_status.progress;
  return out;
}

}  // namespace quenlow::refresh
