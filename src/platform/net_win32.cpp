/*
 * Probes ports and addresses with short-lived Winsock sockets, as the POSIX side does, but with
 * Windows' own error codes and socket options. Functions that create a socket first go through
 * ensure_winsock, since Winsock refuses calls before its startup. The functions that are handed a
 * socket skip that step, because a socket can't exist without it. Apart from that one-time startup
 * nothing is remembered between calls.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <mutex>

#include <fmt/format.h>

#include "platform/net.h"

namespace quenlow::platform {

namespace {
// call_once lets several threads arrive together: one runs the startup and the others wait for it.
// There is no matching WSACleanup, so Winsock stays up until the process ends.
void ensure_winsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}
}  // namespace

bool loopback_port_accepts(int port, std::chrono::milliseconds timeout) {
  ensure_winsock();
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  u_long nonblocking = 1;
  // Without this, connect() would block for the system's own time-out instead of the caller's.
  ioctlsocket(s, FIONBIO, &nonblocking);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = false;
  if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    ok = true;
  } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
    // Both sets are watched so that a refusal ends the wait early; only the writable one can lead
    // to true.
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 µs.
    timeval tv{static_cast<long>(timeout.count() / 1000), static_cast<long>((timeout.count() % 1000) * 1000)};
    // A refused connection shows in the failure set on Windows, not as "writable with an error".
    if (::select(0, nullptr, &writable, &failed, &tv) > 0 && FD_ISSET(s, &writable)) {
      int err = 0;
      int len = sizeof err;
      ok = ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) == 0 && err == 0;
    }
  }
  ::closesocket(s);
  return ok;
}

int free_loopback_port() {
  ensure_winsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof addr;
  // Binding to port 0 makes the system choose; getsockname() puts the chosen port into addr. The
  // socket is closed before returning, so the caller should bind the port soon.
  const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  ::closesocket(s);
  return ok ? ntohs(addr.sin_port) : 0;
}

void prepare_listen_socket(long long sock) {
  // Windows' SO_REUSEADDR lets another program take over a port in use; exclusive use is the safe
  // form here, and a restarted listener can still bind while old connections linger in TIME_WAIT.
  BOOL yes = TRUE;
  ::setsockopt(static_cast<SOCKET>(sock), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
               sizeof yes);
}

// httplib is built here with CPPHTTPLIB_LISTEN_BACKLOG set to LISTEN_QUEUE, and Windows keeps the
// first listen()'s length anyway.
void deepen_listen_queue(long long) {}

std::optional<std::string> lan_ipv4() {
  ensure_winsock();
  SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) return std::nullopt;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(1);
  ::inet_pton(AF_INET, "10.255.255.255", &to.sin_addr);
  std::optional<std::string> out;
  sockaddr_in local{};
  int len = sizeof local;
  char text[INET_ADDRSTRLEN] = {};
  // The UDP connect sends nothing; it makes the system choose the local address that getsockname()
  // reads.
  if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&local), &len) == 0 &&
      ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) != nullptr) {
    const std::string address = text;
    if (address.rfind("127.", 0) != 0 && address != "0.0.0.0") out = address;
  }
  ::closesocket(s);
  return out;
}

std::optional<BindProblem> any_address_bind_problem(int port) {
  ensure_winsock();
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return BindProblem{false, fmt::format("socket error {}", WSAGetLastError())};
  prepare_listen_socket(static_cast<long long>(s));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  std::optional<BindProblem> problem;
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 1) != 0) {
    const int code = WSAGetLastError();
    // A port held with SO_EXCLUSIVEADDRUSE can answer WSAEACCES rather than WSAEADDRINUSE, so both
    // count as in use. The text carries the bare number, as in "socket error 10048".
    problem = BindProblem{code == WSAEADDRINUSE || code == WSAEACCES, fmt::format("socket error {}", code)};
  }
  ::closesocket(s);
  return problem;
}

}  // namespace quenlow::platform
