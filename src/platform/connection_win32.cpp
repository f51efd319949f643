#include "platform/connection.h"

namespace quenlow::platform {

// Not available here yet: the caller falls back to an error reply that closes the connection.
bool drop_tcp_connection(const std::string&, int, const std::string&, int) { return false; }

}  // namespace quenlow::platform
