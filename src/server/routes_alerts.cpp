// The alert feed the pages poll, and the test alert from the Settings page.
#include <limits>
#include <stdexcept>
#include <string_view>

#include "server/routes.h"
#include "util/text.h"
#include "views/overview/overview.h"
#include "watcher/feed.h"

namespace quenlow::server::routes {

namespace {

// `since` is the largest id the page has seen. A number too large for a whole number is still past
// every id (or, negative, before all of them); text that isn't a number fails the request like any
// other number in a query.
int64_t since_of(const Call& call) {
  const auto value = call.query("since");
  if (!value) return 0;
  try {
    return parse_whole(*value);
  } catch (const std::invalid_argument&) {
    std::string_view digits = text::trim_view(*value);
    const bool minus = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) throw;
    return minus ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
}

Reply alerts(Call& call) {
  return json_reply(Json{{"events", watcher::events_since(since_of(call))},
                         {"latest", watcher::latest_id()},
                         {"warnings", *data::alerts(call.snap())}});
}

Reply alerts_test(Call&) {
  const Json event = watcher::push("test", "Test alert", "Alerts are working.");
  return json_reply(event.is_null() ? Json::object() : event);
}

}  // namespace

void add_alerts_routes(RouteTable& t) {
  t.get.push_back({exact("/api/alerts"), alerts, /*catalog=*/true});
  t.post.push_back({exact("/api/alerts/test"), alerts_test});
}

}  // namespace quenlow::server::routes
