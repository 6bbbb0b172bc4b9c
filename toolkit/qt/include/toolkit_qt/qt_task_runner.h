// The platform thread's task runner on the Qt event loop.
//
//   toolkit::app::QtTaskRunner runner;     // made on the main thread, after the QApplication
//   runner.PostTask([] { ... runs on the main thread ... });   // from any thread
#pragma once

#include <QObject>

#include "toolkit/task_runner.h"

namespace toolkit::app {

class QtTaskRunner final : public TaskRunner {
 public:
  QtTaskRunner() = default;
  // Tasks still queued are dropped (destroyed without running).
  ~QtTaskRunner() override = default;

  // Queued events of one receiver are delivered in posting order, so tasks run FIFO.
  void PostTask(std::function<void()> task) override;

 private:
  QObject context_;
};

}  // namespace toolkit::app
