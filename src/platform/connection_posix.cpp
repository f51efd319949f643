/*
 * Finds a connection by scanning the process's open descriptors and comparing both ends by address
 * text and port, then shuts it down. The descriptor stays open for its owner to close; closing it
 * here could let the number be reused under the owner.
 */
#include "platform/connection.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace quenlow::platform {

namespace {

bool same_end(const sockaddr_storage& addr, const std::string& text, int port) {
  char buf[INET6_ADDRSTRLEN] = {};
  int actual_port = -1;
  if (addr.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
    inet_ntop(AF_INET, &in.sin_addr, buf, sizeof buf);
    actual_port = ntohs(in.sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(addr);
    inet_ntop(AF_INET6, &in6.sin6_addr, buf, sizeof buf);
    actual_port = ntohs(in6.sin6_port);
  } else {
    return false;
  }
  return actual_port == port && text == buf;
}

// Open descriptors: /proc lists them where it exists; elsewhere every number up to a bound.
std::vector<int> open_descriptors() {
  std::vector<int> fds;
  if (DIR* dir = opendir("/proc/self/fd")) {
    // The folder's own descriptor is listed too and closed before the return, so users of the list
    // must expect numbers that are no longer open.
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') fds.push_back(std::atoi(entry->d_name));
    closedir(dir);
    return fds;
  }
  long limit = sysconf(_SC_OPEN_MAX);
  if (limit <= 0 || limit > 65536) limit = 65536;
  for (int fd = 0; fd < limit; ++fd) fds.push_back(fd);
  return fds;
}

}  // namespace

bool drop_tcp_connection(const std::string& local_addr, int local_port, const std::string& remote_addr,
                         int remote_port) {
  for (int fd : open_descriptors()) {
    sockaddr_storage local{}, remote{};
    socklen_t len = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) continue;
    if (!same_end(local, local_addr, local_port)) continue;
    // getsockname has overwritten len with the size it used, so it needs resetting.
    len = sizeof remote;
    // A listening socket can share the local end but has no peer, so it fails here.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &len) != 0) continue;
    if (!same_end(remote, remote_addr, remote_port)) continue;
    return shutdown(fd, SHUT_RDWR) == 0;
  }
  return false;
}

}  // namespace quenlow::platform
