#include "server/sync_time.h"

#include "model/account.h"

namespace quenlow::server {

Json synced_at() {
  // The page polls this; a state.json that can't be read is "no sync yet" here, and the views
  // that need the state report the error themselves.
  try {
    return data::synced_at();
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace quenlow::server
