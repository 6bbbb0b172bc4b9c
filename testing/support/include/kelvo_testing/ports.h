// Loopback ports for servers that tests start.
//
//   uint16_t port = freeLoopbackPort();      // then start a server on it
//   ASSERT_TRUE(waitForPort(port));          // until it accepts connections
//
// A free port is one the kernel just handed out for 127.0.0.1; another
// process may still take it before the server binds it, so launchers that can
// retry (NginxServer does) pick a new port when binding fails.
#pragma once

#include <chrono>
#include <cstdint>

namespace kelvo::testing {

uint16_t freeLoopbackPort();

// A listening socket on 127.0.0.1 at a port the kernel picks (written to
// `port`), for peers the tests serve themselves; the caller closes it.
// Throws std::runtime_error when it cannot listen.
int listenOnLoopback(uint16_t& port);

// The next connection on `listener`, waiting at most `limit`; -1 when none came,
// so a serving loop can look at its stop flag between waits.
int acceptWithin(int listener, std::chrono::milliseconds limit);

// One connection attempt to 127.0.0.1:port.
bool portAcceptsConnections(uint16_t port);

// Retries until 127.0.0.1:port accepts a connection or the limit passes.
bool waitForPort(uint16_t port, std::chrono::milliseconds limit = std::chrono::seconds(15));

}  // namespace kelvo::testing
