#include "model/view_cache.h"

#include "app/hl_paths.h"

namespace quenlow::data {

namespace fs = std::filesystem;

namespace {

// The four watched files' paths, rebuilt only when the folders change: memo_key runs on every
// request, and building paths costs more than comparing two strings. Shared by all threads (a
// thread_local with a destructor is unsafe on the Windows toolchain).
struct WatchedFiles {
  fs::path::string_type app_dir, data_dir;
  std::array<fs::path, 4> files;
};

std::shared_ptr<const WatchedFiles> watched_files(const hl_paths::Paths& paths) {
  static std::mutex mutex;
  static std::shared_ptr<const WatchedFiles> current;  // guarded by mutex
  std::lock_guard lock(mutex);
  if (!current || current->app_dir != paths.APP_DIR.native() || current->data_dir != paths.DATA.native()) {
    auto w = std::make_shared<WatchedFiles>();
    const fs::path dashboard = paths.APP_DIR / "dashboard";
    w->files = {dashboard / "mission_gates.json", dashboard / "holodeck.json", dashboard / "storyline_triggers.json",
                paths.DATA / "user_gates.json"};
    w->app_dir = paths.APP_DIR.native();
    w->data_dir = paths.DATA.native();
    current = std::move(w);
  }
  return current;
}

}  // namespace

MemoKey base_memo_key() {
  MemoKey key;
  key.catalog = catalog()->generation;
  key.state = State::current().identity;
  key.gates = user_gates_identity();
  const auto watched = watched_files(hl_paths::get());
  const auto& files = watched->files;
  for (size_t i = 0; i < files.size(); ++i) key.files[i] = file_mtime(files[i]);
  return key;
}

}  // namespace quenlow::data
