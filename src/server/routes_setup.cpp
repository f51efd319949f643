// The first-run setup steps.
#include "model/catalog.h"
#include "server/routes.h"
#include "shell/refresh.h"

namespace quenlow::server::routes {

Reply setup_catalog(Call&) { return json_reply(Json{{"started", refresh::refresh_catalog([] { data::reload_catalog(); })}}); }

}  // namespace quenlow::server::routes
