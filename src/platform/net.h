// Plain TCP checks on the loopback interface.
#pragma once

#include <chrono>
#include <cstdint>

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

}  // namespace quenlow::platform
