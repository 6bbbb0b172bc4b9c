// Loopback ports: asking the kernel for a free one, and probing a listener.
#include "kelvo_testing/ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace kelvo::testing {
namespace {

// Opens IPv4 loopback sockets on ports the kernel chooses, and probes ports by connecting to them.
// freeLoopbackPort returns only a number: its socket closes on return, so another process may take
// the port before the caller binds it. listenOnLoopback keeps its socket open and hands the
// descriptor to the caller, who must close it. waitForPort repeats portAcceptsConnections until it
// succeeds or the limit passes.
sockaddr_in loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

class Socket {
 public:
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  }
  ~Socket() { ::close(fd_); }
  // A copy would close the same descriptor twice, the second time perhaps one that has since been
  // reused.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

uint16_t freeLoopbackPort() {
  Socket socket;
  sockaddr_in address = loopback(0);
  if (::bind(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error(std::string("bind 127.0.0.1:0: ") + std::strerror(errno));
  }
  socklen_t length = sizeof address;
  // bind was given port 0; getsockname overwrites address with the port the kernel really
  // assigned.
  if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error(std::string("getsockname: ") + std::strerror(errno));
  }
  return ntohs(address.sin_port);
}

int listenOnLoopback(uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Taken before close, which may change errno.
    const std::string reason = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot listen on 127.0.0.1: " + reason);
  }
  port = ntohs(address.sin_port);
  return fd;
}

int acceptWithin(int listener, std::chrono::milliseconds limit) {
  pollfd waiting{listener, POLLIN, 0};
  // A timeout and a poll error both give -1. A negative limit would wait without end.
  if (::poll(&waiting, 1, static_cast<int>(limit.count())) <= 0) return -1;
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

bool portAcceptsConnections(uint16_t port) {
  Socket socket;
  const sockaddr_in address = loopback(port);
  // A successful probe is a real connection that closes at once, so the listener sees one extra
  // client.
  return ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool waitForPort(uint16_t port, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The port is tried before the clock is read, so even a zero limit gives one probe.
  while (!portAcceptsConnections(port)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace kelvo::testing
