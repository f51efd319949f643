/*
 * Answers questions about ports and addresses by making a short-lived socket, trying the operation
 * and closing the socket again. The two functions that take a socket only change its settings and
 * leave it open for its owner. No state is kept, so an answer about a port holds for the moment of
 * the call.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/net.h"

namespace quenlow::platform {

bool loopback_port_accepts(int port, std::chrono::milliseconds timeout) {
  // Non-blocking, so that connect() returns at once and poll() can bound the wait.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    ok = true;
  } else if (errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int r;
    // A signal interrupting poll() says nothing about the port, so the wait is started again.
    do r = ::poll(&p, 1, static_cast<int>(timeout.count()));
    while (r < 0 && errno == EINTR);
    if (r == 1) {
      int err = 0;
      socklen_t len = sizeof err;
      // The socket turns writable when the attempt ends, whether it worked or was refused;
      // SO_ERROR tells which.
      ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
  }
  ::close(fd);
  return ok;
}

int free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port is still 0 from the zeroed address, which asks the system to choose; getsockname()
  // then overwrites addr with the choice.
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  ::close(fd);
  return ok ? ntohs(addr.sin_port) : 0;
}

void prepare_listen_socket(long long sock) {
  // No SO_REUSEPORT: with it a second listener could share the port and take half the connections.
  int yes = 1;
  ::setsockopt(static_cast<int>(sock), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// Linux caps the length at net.core.somaxconn, so the queue can end up shorter than asked.
void deepen_listen_queue(long long sock) { ::listen(static_cast<int>(sock), LISTEN_QUEUE); }

std::optional<std::string> lan_ipv4() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(1);
  ::inet_pton(AF_INET, "10.255.255.255", &to.sin_addr);
  std::optional<std::string> out;
  sockaddr_in local{};
  socklen_t len = sizeof local;
  char text[INET_ADDRSTRLEN] = {};
  // Connecting a UDP socket only picks a route and with it the local address. Without a route it
  // fails, and the result stays empty.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0 &&
      ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) != nullptr) {
    const std::string address = text;
    if (address.rfind("127.", 0) != 0 && address != "0.0.0.0") out = address;
  }
  ::close(fd);
  return out;
}

std::optional<BindProblem> any_address_bind_problem(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return BindProblem{false, std::strerror(errno)};
  // The same options as a real listener, or the trial could fail where the listener would succeed.
  prepare_listen_socket(fd);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  std::optional<BindProblem> problem;
  // errno belongs to whichever call failed first, and is read before close() can change it.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 1) != 0)
    problem = BindProblem{errno == EADDRINUSE, std::strerror(errno)};
  ::close(fd);
  return problem;
}

}  // namespace quenlow::platform
