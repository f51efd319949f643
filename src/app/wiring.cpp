// The catalog warm-up loaders of the program.

#include "app/hooks.h"
#include "model/catalog.h"
#include "server/routes.h"
#include "views/officers/officers.h"
#include "views/research/research.h"

namespace quenlow::launcher {

// None of the loaders hands anything back: results are dropped, and the two detail loaders fetch
// the catalog themselves, so no hook needs another to run first.
Hooks make_hooks() {
  Hooks h;
  h.load_catalog = [] { data::catalog(); };
  h.load_research_details = [] { data::_research_details(*data::catalog()); };
  h.load_officer_details = [] { data::_officer_details(*data::catalog()); };
  h.warm_missions = [] { server::routes::warm_missions(); };
  return h;
}

}  // namespace quenlow::launcher
