#include "controller_test_support.h"

#include <QCoreApplication>

namespace kelvo::testing {

toolkit::EncodableValue argumentOf(const RecordingNativeSide::Call& call, const char* key) {
  const auto* map = call.arguments.GetIf<toolkit::EncodableMap>();
  if (!map) return {};
  const auto found = map->find(toolkit::EncodableValue(key));
  return found == map->end() ? toolkit::EncodableValue() : found->second;
}

Ending endingOf(const QFuture<void>& future, std::string* errorText) {
  if (!future.isFinished()) return Ending::pending;
  try {
    QFuture<void> copy = future;
    copy.waitForFinished();
  } catch (const std::exception& error) {
    if (errorText) *errorText = error.what();
    return Ending::failed;
  } catch (...) {
    return Ending::failed;
  }
  return future.isCanceled() ? Ending::cancelled : Ending::succeeded;
}

void drain(int turns) {
  for (int i = 0; i < turns; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

}  // namespace kelvo::testing
