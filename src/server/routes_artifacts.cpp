// The artifacts route: the whole view, or one artifact with its level table (`?id=`).
#include <charconv>
#include <memory>

#include "server/routes.h"
#include "views/artifacts/artifacts.h"
#include "views/view_cache.h"

namespace quenlow::server::routes {

namespace {

Reply artifacts(Call& call) {
  const data::Snapshot& snap = call.snap();
  if (const auto text = call.query("id")) {
    // Anything but a whole number names no artifact: the same 404 as an unknown one.
    int64_t id = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), id);
    const bool whole = error == std::errc() && end == text->data() + text->size();
    const Json entry = whole ? data::artifact_detail(snap, id) : Json(nullptr);
    if (entry.is_null()) return error_reply(404, "not_found");
    return json_reply(entry);
  }
  // The encoded body is kept with the view, so polls between syncs cost a key comparison.
  static data::ViewCache<http::Body> bodies;
  Reply reply = json_reply(Json());
  reply.shared = bodies.get(data::memo_key(snap, "artifacts_reply"), [&] {
    return std::make_shared<const http::Body>(json_reply(*data::artifacts(snap)).body);
  });
  return reply;
}

}  // namespace

void add_artifacts_routes(RouteTable& t) { t.get.push_back({exact("/api/artifacts"), artifacts, /*catalog=*/true}); }

}  // namespace quenlow::server::routes
