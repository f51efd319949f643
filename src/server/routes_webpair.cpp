// Connecting this PC to the player's web account: the pairing's status, start, cancel, disconnect, and
// claiming a code another copy of the app handed over.
#include "server/routes.h"
#include "setup/webpair.h"

namespace quenlow::server::routes {

namespace {

Reply status(Call&) { return json_reply(webpair::process_pairing().status()); }
Reply start(Call&) { return json_reply(webpair::process_pairing().start(webpair::open_in_browser)); }
Reply cancel(Call&) { return json_reply(webpair::process_pairing().cancel()); }
Reply disconnect(Call&) { return json_reply(webpair::process_pairing().disconnect()); }

// Answers at once: claiming talks to the website, which may take a while.
Reply pending(Call&) {
  webpair::claim_pending_in_background();
  return json_reply(Json{{"ok", true}});
}

}  // namespace

void add_webpair_routes(RouteTable& t) {
  t.get.push_back({exact("/api/webpair"), status});
  t.post.push_back({exact("/api/webpair/start"), start});
  t.post.push_back({exact("/api/webpair/cancel"), cancel});
  t.post.push_back({exact("/api/webpair/disconnect"), disconnect});
  t.post.push_back({exact("/api/webpair/pending"), pending});
}

}  // namespace quenlow::server::routes
