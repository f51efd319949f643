// The edit of the mod's TOML settings when connecting (this receiver, or the web account) and when
// disconnecting the web account. The first byte picks the edit; the rest is the file. Checks, for an
// edit the app would write (a result that doesn't parse as TOML, or that changes more than the edit
// owns, is refused before anything is written):
//   - everything outside the `sync` table is as it was, and inside it everything the edit doesn't own;
//   - the target it writes is there with its address and token, and the sync switches are on;
//   - editing the result again changes nothing.
// Past "the result parses", these hold for files that parsed before the edit.
#include "base/settings.h"
#include "fuzz/fuzz_support.h"
#include "setup/setup.h"
#include "setup/toml_json.h"
#include "util/json.h"

using namespace quenlow;

namespace {

constexpr const char* kWebUrl = "https://web.example/sync";
constexpr const char* kWebToken = "tsy_fuzz";

// Compares through the compact text, where a NaN reads as null and so equals itself.
bool same(const Json& a, const Json& b) {
  return json::compact(a) == json::compact(b);
}

const Json* find(const Json& doc, std::initializer_list<const char*> path) {
  const Json* at = &doc;
  for (const char* key : path) {
    if (!at->is_object()) return nullptr;
    auto it = at->find(key);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return at;
}

bool is_sync_key(const std::string& key) {
  for (const auto k : setup::SYNC_KEYS)
    if (k == key) return true;
  return false;
}

void check_kept(const Json& before, const Json& after, const std::string& name, bool local, bool removal) {
  for (auto it = before.begin(); it != before.end(); ++it) {
    if (it.key() == "sync") continue;
    FUZZ_CHECK(after.contains(it.key()) && same(after[it.key()], *it),
               "the edit changed `{}` outside the sync table", it.key());
  }
  for (auto it = after.begin(); it != after.end(); ++it)
    FUZZ_CHECK(it.key() == "sync" || before.contains(it.key()), "the edit added `{}` outside the sync table",
               it.key());

  static const Json none = Json::object();
  const Json* sync_before = find(before, {"sync"});
  const Json* sync_after = find(after, {"sync"});
  if (!sync_before || !sync_before->is_object()) return;
  // A sync table that only held the removed target goes with it.
  if (!sync_after) sync_after = &none;
  FUZZ_CHECK(sync_after->is_object(), "the sync table is no table");
  for (auto it = sync_before->begin(); it != sync_before->end(); ++it) {
    if (it.key() == "targets" || (!removal && is_sync_key(it.key()))) continue;
    FUZZ_CHECK(sync_after->contains(it.key()) && same((*sync_after)[it.key()], *it),
               "the edit changed sync.{}", it.key());
  }
  const Json* targets = find(*sync_before, {"targets"});
  if (!targets || !targets->is_object()) return;
  for (auto it = targets->begin(); it != targets->end(); ++it) {
    if (it.key() == name) continue;
    const Json* kept = find(*sync_after, {"targets", it.key().c_str()});
    // Connecting here removes older targets aimed at this receiver, whole.
    if (!kept && local) continue;
    FUZZ_CHECK(kept && same(*kept, *it), "the edit changed the target {}", it.key());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::use_scratch_paths();
  const fuzz::Input input(data, size);
  const std::string_view text = input.rest();
  const int mode = input.pick() % 3;  // 0: connect here, 1: connect the web account, 2: disconnect it
  const bool local = mode == 0;
  const bool removal = mode == 2;
  const std::string name(local ? setup::TARGET_NAME : setup::WEB_TARGET);

  auto edit = [&](std::string_view t) {
    if (mode == 0) return setup::_edit_settings(t);
    if (mode == 1) return setup::_edit_settings(t, setup::WEB_TARGET, kWebUrl, kWebToken);
    return setup::_remove_target(t, setup::WEB_TARGET);
  };
  const std::string out = edit(text);
  const auto after = setup::parse_toml(out);
  // Refused (the file is left as it was) when the result doesn't parse or oversteps the edit's scope.
  if (!after || !setup::_edit_in_scope(text, *after, {name, local})) return 0;

  // Of a file that doesn't parse (the mod can't read it either) only that much is asked: the app
  // tells afterwards whether the written file connects.
  const auto before = setup::parse_toml(text);
  if (!before) return 0;
  check_kept(*before, *after, name, local, removal);

  if (removal) {
    FUZZ_CHECK(!find(*after, {"sync", "targets", name.c_str()}), "the web target is still there");
  } else {
    const Json* target = find(*after, {"sync", "targets", name.c_str()});
    FUZZ_CHECK(target && target->is_object(), "the target table is missing: {}", out.substr(0, 400));
    const std::string url = local ? setup::receiver_url() : kWebUrl;
    const std::string token = local ? settings::sync_token() : kWebToken;
    FUZZ_CHECK(target->value("url", Json()) == url, "the target's url is wrong: {}", json::compact(*target));
    FUZZ_CHECK(target->value("token", Json()) == token, "the target's token is wrong");
    // A switch line inside a multi-line text is taken for the switch (the edit goes by lines); the
    // real switch then stays off, and connecting answers "not connected" after reading the file
    // back. Files without such texts get every switch on.
    const bool multi_line_text =
        text.find("\"\"\"") != std::string_view::npos || text.find("'''") != std::string_view::npos;
    if (!multi_line_text) {
      for (const auto key : setup::SYNC_KEYS) {
        const Json* on = find(*after, {"sync", std::string(key).c_str()});
        FUZZ_CHECK(on && *on == Json(true), "sync.{} is not on: {}", key, out.substr(0, 400));
      }
    }
  }
  FUZZ_CHECK(edit(out) == out, "editing the result again changed it:\n{}", out.substr(0, 400));
  return 0;
}
