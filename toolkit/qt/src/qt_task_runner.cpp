// Posting tasks to the Qt main thread.
#include "toolkit_qt/qt_task_runner.h"

#include <QMetaObject>

namespace toolkit::app {

void QtTaskRunner::PostTask(std::function<void()> task) {
  QMetaObject::invokeMethod(&context_, std::move(task), Qt::QueuedConnection);
}

}  // namespace toolkit::app
