// A minimal HTTP/1.0 client for checking what nginx answers.
#include "http_get.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace kelvo::testing {

// Sends one GET over a new loopback connection and splits the reply into status, header block and
// body. httpGet reads until the server closes the connection, so it needs no content length. The
// stored header block starts with the status line and keeps its last CRLF; header() depends on
// both, since it looks for CRLF, name and colon to match only at a line start, and for the next
// CRLF to end the value.
std::string HttpReply::header(const std::string& name) const {
  std::string lower = headers;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string key = "\r\n" + name + ":";
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  const size_t at = lower.find(key);
  if (at == std::string::npos) return {};
  size_t begin = at + key.size();
  while (begin < headers.size() && headers[begin] == ' ') ++begin;
  return headers.substr(begin, headers.find("\r\n", begin) - begin);
}

HttpReply httpGet(uint16_t port, const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string raw;
  // A failed connect or send leaves raw empty, so the socket is still closed and the check below
  // throws.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char buffer[65536];
      ssize_t n = 0;
      while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) raw.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  const size_t end = raw.find("\r\n\r\n");
  if (raw.compare(0, 9, "HTTP/1.1 ") != 0 || end == std::string::npos) {
    throw std::runtime_error("no HTTP reply for " + path + ": " + raw.substr(0, 200));
  }
  HttpReply reply;
  // In "HTTP/1.1 404 Not Found" the code is the three characters from offset 9.
  reply.status = std::stoi(raw.substr(9, 3));
  reply.headers = raw.substr(0, end + 2);
  reply.body = raw.substr(end + 4);
  return reply;
}

}  // namespace kelvo::testing
