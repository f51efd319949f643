// Ending one TCP connection of this process without answering on it.
#pragma once

#include <string>

namespace quenlow::platform {

// Shuts down both directions of the connected socket whose ends are the given addresses and ports
// (numeric address text as the HTTP server reports it). True when such a socket was found.
bool drop_tcp_connection(const std::string& local_addr, int local_port, const std::string& remote_addr,
                         int remote_port);

}  // namespace quenlow::platform
