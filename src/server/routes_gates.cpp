// The player's own hidden-gate reports: add one, take one back.
#include <optional>
#include <string>

#include "model/gate_files.h"
#include "server/routes.h"
#include "util/clock.h"
#include "views/missions/gates.h"

namespace quenlow::server::routes {

namespace {

// A mission name is a few words; anything longer is not one, and is not written to the disk.
constexpr size_t MAX_NAME = 200;

// Nothing comes back for a body that isn't an object, a missing member, null, text or a fraction:
// 12 passes, "12" and 12.0 don't. Callers turn that into their own refusal.
std::optional<int64_t> whole_member(const Call& call, const char* name) {
  const Json value = member(call, name);
  if (!value.is_number_integer()) return std::nullopt;
  return value.get<int64_t>();
}

Reply refuse(std::string_view error) { return json_reply(Json{{"ok", false}, {"error", error}}, 400); }

// A refusal of the report itself (no such mission) answers 400 too, with the report's own words.
Reply answer(Json result) {
  // A result without "ok" counts as a refusal, so it goes out as 400 with its body unchanged.
  const bool ok = result.value("ok", false);
  return json_reply(result, ok ? 200 : 400);
}

Reply gates_report(Call& call) {
  if (!call.body.is_object()) return refuse("Send the report as a JSON object.");
  const auto mission = whole_member(call, "mission");
  if (!mission) return refuse("'mission' must be a mission id (a whole number).");
  // An absent member and an explicit null look the same here, and both leave the name empty; any
  // other type that isn't text is refused.
  const Json requires_name = member(call, "requires");
  if (!requires_name.is_null() && !requires_name.is_string()) return refuse("'requires' must be a mission name.");
  const std::string name = requires_name.is_string() ? requires_name.get<std::string>() : "";
  // The size is in bytes, not letters, so a name with accented UTF-8 letters reaches the limit
  // sooner.
  if (name.size() > MAX_NAME) return refuse("'requires' is too long for a mission name.");
  const Json system = member(call, "system");
  if (!system.is_null() && !system.is_boolean()) return refuse("'system' must be true or false.");
  const bool whole_system = system.is_boolean() && system.get<bool>();
  // The callback holds `snap`, `mission`, `name` and `whole_system` by reference, so it must run
  // before this handler returns.
  const data::Snapshot& snap = call.snap();
  return answer(data::edit_user_gates([&](const Json& rows, const gates::Store& store) {
    return gates::report(snap, rows, *mission, name, whole_system, clock::unix_now(), store);
  }));
}

Reply gates_remove(Call& call) {
  if (!call.body.is_object()) return refuse("Send the report to remove as a JSON object.");
  const auto requires_id = whole_member(call, "requires");
  if (!requires_id) return refuse("'requires' must be a mission id (a whole number).");
  const Json system_value = member(call, "system");
  if (!system_value.is_null() && !system_value.is_number_integer()) return refuse("'system' must be a system id.");
  std::optional<int64_t> system;
  // System 0 means no system: {"requires": 7, "system": 0} is then refused for lack of a mission,
  // while {"requires": 7, "system": 5} passes without one.
  if (system_value.is_number_integer() && system_value.get<int64_t>() != 0) system = system_value.get<int64_t>();
  const auto mission = whole_member(call, "mission");
  if (!system && !mission) return refuse("'mission' must be a mission id (a whole number).");
  return answer(data::edit_user_gates([&](const Json& rows, const gates::Store& store) {
    // A missing mission gets here only when a system was given, and is passed as 0.
    return gates::remove(rows, mission.value_or(0), *requires_id, system, store);
  }));
}

}  // namespace

void add_gates_routes(RouteTable& t) {
  // The `true` marks a catalog route: gates_report takes the request's snapshot, which only such
  // routes have.
  t.post.push_back({exact("/api/gates"), gates_report, true});
  t.post.push_back({exact("/api/gates/remove"), gates_remove, true});
}

}  // namespace quenlow::server::routes
