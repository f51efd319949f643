// Plain TCP checks on the loopback interface, and this PC's address on the home network.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace quenlow::platform {

// True when a TCP connection to 127.0.0.1:port succeeds within the time-out; the connection is closed at once.
bool loopback_port_accepts(int port, std::chrono::milliseconds timeout);

// A TCP port on 127.0.0.1 that nothing is bound to right now (the system's pick), or 0 on failure.
int free_loopback_port();

// Options for a listening socket of ours: the address may be reused after a close (a restart binds at once),
// but the port is never shared with another listener.
void prepare_listen_socket(long long sock);

// Room for this many connections that are made but not yet accepted.
inline constexpr int LISTEN_QUEUE = 512;

// Gives a bound, listening socket a queue of LISTEN_QUEUE connections. httplib listens with room for 5:
// a browser or a client opening more connections at once has the others' handshakes dropped, and
// each of those waits a second for its retransmit. Linux takes a second listen() as the new length;
// the Windows build compiles httplib with the longer queue instead.
void deepen_listen_queue(long long sock);

// This PC's IPv4 address on the home network: the local address the system picks for a UDP socket
// "connected" to 10.255.255.255 (nothing is sent); nothing when that is a loopback address or fails.
std::optional<std::string> lan_ipv4();

// Why a listening socket of ours couldn't bind 0.0.0.0:port right now: nothing when it could, else
// whether the port is in use and the system's text.
struct BindProblem {
  bool in_use = false;
  std::string text;
};
std::optional<BindProblem> any_address_bind_problem(int port);

}  // namespace quenlow::platform
