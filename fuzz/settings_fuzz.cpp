// The player's own files in the data folder: settings.json (app settings and preferences) and
// user_gates.json (reported hidden gates), and the storyline triggers file the app ships. The first
// byte picks the file; the rest is its content. Checks:
//   settings.json: loading gives an object, the same object the file holds when it is one; the
//     preferences are the defaults' keys with cleaned values (cleaning them again changes nothing);
//     saving them keeps every other key of the file as it was.
//   user_gates.json: the rows read are sound and read the same after a store and a reload.
//   storyline triggers: parsed without failing; a kept entry's fields have their types.
#include "base/prefs.h"
#include "base/settings.h"
#include "fuzz/fuzz_support.h"
#include "model/gate_files.h"
#include "model/triggers.h"
#include "util/json.h"

using namespace quenlow;

namespace {

void check_settings(const paths::Paths& p, std::string_view text) {
  fuzz::write_file(p.SETTINGS_FILE, text);
  const Json file = json::try_parse(text);
  const Json loaded = settings::load();
  FUZZ_CHECK(loaded.is_object(), "settings::load gave a non-object");
  if (!file.is_discarded() && file.is_object())
    FUZZ_CHECK(loaded == file, "settings::load changed the object");

  const Json prefs = prefs::get();
  const Json& defaults = prefs::DEFAULTS();
  FUZZ_CHECK(prefs.size() == defaults.size(), "preferences have {} keys, the defaults {}", prefs.size(),
             defaults.size());
  for (auto it = defaults.begin(); it != defaults.end(); ++it)
    FUZZ_CHECK(prefs.contains(it.key()), "preference {} missing", it.key());
  FUZZ_CHECK(prefs::merged(prefs) == prefs, "cleaning the preferences again changed them: {}",
             json::compact(prefs).substr(0, 300));
  (void)json::compact(prefs);

  // Saving the preferences as they read keeps the rest of the file and reads back the same.
  const Json saved = prefs::save(prefs);
  FUZZ_CHECK(saved == prefs, "saved preferences read back differently");
  const Json after = settings::load();
  for (auto it = loaded.begin(); it != loaded.end(); ++it)
    if (!defaults.contains(it.key()))
      FUZZ_CHECK(after.contains(it.key()) && after[it.key()] == *it, "saving the preferences lost setting {}",
                 it.key());
}

bool whole(const Json& v) {
  return v.is_number_integer() || v.is_number_unsigned();
}

void check_user_gates(std::string_view text) {
  fuzz::write_file(data::user_gates_file(), text);
  const Json rows = data::parse_user_gates(json::try_parse(text));
  FUZZ_CHECK(rows.is_array(), "user gate rows are not a list");
  for (const Json& row : rows) {
    FUZZ_CHECK(row.is_object() && whole(row.value("requires", Json())), "row without a whole requires");
    const bool system = row.contains("system") && whole(row["system"]) && row["system"] != 0;
    const bool mission = row.contains("mission") && whole(row["mission"]);
    FUZZ_CHECK(system != mission, "row needs exactly one of system and mission: {}", json::compact(row));
  }
  FUZZ_CHECK(data::parse_user_gates(rows) == rows, "reading the rows again changed them");
  // A read-modify-store that keeps the rows: the file then reads back as the same rows.
  const Json kept =
      data::edit_user_gates([](const Json& on_disk, const std::function<void(const Json&)>& store) {
        store(on_disk);
        return on_disk;
      });
  FUZZ_CHECK(kept == rows, "edit_user_gates read other rows than parse_user_gates");
  const auto stored = fuzz::read_file(data::user_gates_file());
  FUZZ_CHECK(stored.has_value(), "user_gates.json is gone after a store");
  FUZZ_CHECK(data::parse_user_gates(json::try_parse(*stored)) == rows, "stored rows read back differently");
}

void check_triggers(std::string_view text) {
  const Json file = json::try_parse(text);
  const data::Triggers triggers = data::parse_triggers(file);
  if (!file.is_object()) FUZZ_CHECK(triggers.empty(), "a triggers file that isn't an object gave entries");
  for (const auto& [name, t] : triggers) {
    FUZZ_CHECK(file.contains(name) && file[name].is_object(), "trigger {} isn't an object of the file", name);
    (void)t.how.size();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& p = fuzz::use_scratch_paths();
  const fuzz::Input input(data, size);
  switch (input.pick() % 3) {
    case 0:
      check_settings(p, input.rest());
      break;
    case 1:
      check_user_gates(input.rest());
      break;
    case 2:
      check_triggers(input.rest());
      break;
  }
  return 0;
}
