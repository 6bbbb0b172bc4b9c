/*
 * Reads recorded call arguments and turns the Qt event loop by hand for tests.
 */
#include "controller_test_support.h"

#include <QCoreApplication>

namespace kelvo::testing {

toolkit::EncodableValue argumentOf(const RecordingNativeSide::Call& call, const char* key) {
  const auto* map = call.arguments.GetIf<toolkit::EncodableMap>();
  if (!map) return {};
  const auto found = map->find(toolkit::EncodableValue(key));
  return found == map->end() ? toolkit::EncodableValue() : found->second;
}

void drain(int turns) {
  // Handling one event may post another, so a chain of continuations needs several turns.
  for (int i = 0; i < turns; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

}  // namespace kelvo::testing
