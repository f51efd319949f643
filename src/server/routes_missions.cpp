// The mission list and mission detail routes.
#include <string>

#include "server/routes.h"
#include "views/missions.h"

namespace quenlow::server::routes {

Reply missions(Call& call) {
  const int64_t green = call.query_whole("green", 0);
  const int64_t yellow = call.query_whole("yellow", 3);
  return json_reply(*data::mission_list(green, yellow));
}

// The id is the decimal number after the last "/"; anything else fails the request (500).
Reply mission(Call& call) {
  const std::string id = call.path.substr(call.path.rfind('/') + 1);
  const Json detail = data::mission_detail(parse_whole(id));
  if (detail.is_null()) return error_reply(404, "not found");
  return json_reply(detail);
}

}  // namespace quenlow::server::routes
