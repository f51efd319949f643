// The alert feed the pages poll, and the test alert from the Settings page.
#include "server/routes.h"
#include "watcher/feed.h"

namespace quenlow::server::routes {

namespace {

// `since` is the largest id the page has seen. A value too large for a whole number is still past every
// id; text that isn't a number fails the request like any other number in a query.
int64_t since_of(const Call& call) {
  const auto text = call.query("since");
  if (!text) return 0;
  try {
    return parse_whole(*text);
  } catch (const std::invalid_argument&) {
    std::string_view digits = *text;
    while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t')) digits.remove_prefix(1);
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
    const bool minus = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) throw;
    return minus ? INT64_MIN : INT64_MAX;
  }
}

Reply alerts(Call& call) {
  return json_reply(Json{{"events", watcher::events_since(since_of(call))},
                         {"latest", watcher::latest_id()},
                         // The faction banner; the overview's alert banner fills it.
                         {"warnings", Json::array()}});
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
