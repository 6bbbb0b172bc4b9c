// What the classroom benchmarks start from: a private home for the
// application's files, the test authority trusted, and the fake signalling
// server on loopback with the room service pointed at it.
#pragma once

#include "fake_signalling_server.h"

#include <QList>
#include <QTemporaryDir>
#include <memory>

namespace kelvo::bench {

// Before the QApplication: the application's folders under `home`, and the
// offscreen platform unless one was chosen.
void useBenchHome(const QTemporaryDir& home);
// After it: the server with `users` in its room, listening with TLS on
// loopback, and the cache loaded; null when the server could not start.
std::unique_ptr<testing::FakeSignallingServer> startSignalling(
    const QList<testing::FakeSignallingServer::User>& users);

}  // namespace kelvo::bench
