// A minimal HTTP/1.0 GET over a loopback socket, to see status lines and
// headers exactly as a server sends them.
#pragma once

#include <cstdint>
#include <string>

namespace kelvo::testing {

struct HttpReply {
  int status = 0;
  std::string headers;  // the header block, lower-cased names as sent
  std::string body;

  std::string header(const std::string& name) const;
};

HttpReply httpGet(uint16_t port, const std::string& path);

}  // namespace kelvo::testing
