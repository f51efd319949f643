// The station and the Ops path.
#include <stdexcept>

#include "server/routes.h"
#include "views/station/station.h"

namespace quenlow::server::routes {

namespace {

Reply station(Call& call) { return json_reply(*data::station(call.snap())); }

// The target is an Operations level; without one the plan is for the next level. A target that is
// no whole number is the page's mistake, answered plainly; any level is planned (kept within the
// levels there are, with a note saying so).
Reply ops_path(Call& call) {
  int64_t target = 0;
  try {
    target = call.query_whole("target", 0);
  } catch (const std::invalid_argument&) {
    return error_reply(400, "target must be a whole number (an Operations level)");
  }
  return json_reply(data::ops_path(call.snap(), target));
}

}  // namespace

void add_station_routes(RouteTable& t) {
  t.get.push_back({exact("/api/station"), station, /*catalog=*/true});
  t.get.push_back({exact("/api/ops_path"), ops_path, /*catalog=*/true});
}

}  // namespace quenlow::server::routes
