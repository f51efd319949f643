#include "model/view_cache.h"

#include "app/hl_paths.h"

namespace quenlow::data {

MemoKey base_memo_key() {
  MemoKey key;
  key.catalog = catalog()->generation;
  key.state = State::current().identity;
  key.gates = user_gates_identity();
  const auto& paths = hl_paths::get();
  const auto dashboard = paths.APP_DIR / "dashboard";
  key.files = {file_mtime(dashboard / "mission_gates.json"), file_mtime(dashboard / "holodeck.json"),
               file_mtime(dashboard / "storyline_triggers.json"), file_mtime(paths.DATA / "user_gates.json")};
  return key;
}

}  // namespace quenlow::data
