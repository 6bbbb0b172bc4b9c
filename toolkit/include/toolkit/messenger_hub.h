// Connects the application's messenger with the plug-ins' messenger.
//
//   toolkit::MessengerHub hub(task_runner);
//   registrar uses hub.native(); the application uses hub.application();
//
// A message sent on one endpoint reaches the handler that the other endpoint
// registered for the channel, through the task runner, in sending order. After
// the hub is destroyed, queued messages and replies are dropped.
#pragma once

#include <memory>

#include "toolkit/binary_messenger.h"
#include "toolkit/export.h"
#include "toolkit/task_runner.h"

namespace toolkit {

class TOOLKIT_EXPORT MessengerHub {
 public:
  // `runner` must outlive the hub.
  explicit MessengerHub(TaskRunner& runner);
  ~MessengerHub();
  MessengerHub(const MessengerHub&) = delete;
  MessengerHub& operator=(const MessengerHub&) = delete;

  BinaryMessenger& application();
  BinaryMessenger& native();

  class State;

 private:
  class Endpoint;
  std::shared_ptr<State> state_;
  std::unique_ptr<Endpoint> application_;
  std::unique_ptr<Endpoint> native_;
};

}  // namespace toolkit
