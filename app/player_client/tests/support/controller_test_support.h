// Shared helpers of the player client's tests: reading recorded arguments and
// the outcome of a future.
#pragma once

#include "fake_player_native.h"
#include "qt_test_env.h"
#include "core/services/coroutines.h"

#include <QFuture>
#include <string>

namespace kelvo::testing {

// The value of `key` in a recorded argument map (null when absent).
toolkit::EncodableValue argumentOf(const RecordingNativeSide::Call& call, const char* key);

enum class Ending { pending, succeeded, failed, cancelled };
// How a future ended; the error's text goes to `errorText` when it failed.
template<class T>
Ending endingOf(const QFuture<T>& future, std::string* errorText = nullptr) {
  if (!future.isFinished()) return Ending::pending;
  try {
    QFuture<T> copy = future;
    copy.waitForFinished();
  } catch (const std::exception& error) {
    if (errorText) *errorText = error.what();
    return Ending::failed;
  } catch (...) {
    return Ending::failed;
  }
  return future.isCanceled() ? Ending::cancelled : Ending::succeeded;
}

// Lets the posted replies and continuations run.
void drain(int turns = 20);

}  // namespace kelvo::testing
