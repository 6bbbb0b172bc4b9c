// Whether the mobile classroom shows its control bars: shown at start, hidden
// five seconds after they were last shown, shown again by a tap.
#pragma once

#include "core/services/timer.h"

#include <QObject>
#include <memory>

namespace kelvo::classroom_ui {

class ControlModel : public QObject {
  Q_OBJECT
public:
  explicit ControlModel(QObject* parent = nullptr);
  ~ControlModel() override;

  bool isShow() const { return _isShow; }
  int countDown() const { return _countDown; }

  // Stores the flag and tells the listeners; showing starts the count of five again.
  void setIsShow(bool show);
  // One second less; reaching exactly 0 hides the bars.
  void reduceCountDown();
  // A tick every second that counts down.
  void startTimer();
  void stopTimer();

Q_SIGNALS:
  void changed();

private:
  bool _isShow = true;
  int _countDown = 5;
  std::unique_ptr<Timer> _timer;
};

}  // namespace kelvo::classroom_ui
