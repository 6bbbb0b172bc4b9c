// The loading indicator of a sign-in over a barrier: while it is up the
// sign-in form takes no input, so no second attempt can start.
#pragma once

#include <QObject>

namespace kelvo::account {

class LoadingBarrier : public QObject {
  Q_OBJECT
public:
  static LoadingBarrier& instance();

  // Shows the overlay's loading indicator and raises the barrier.
  void show();
  // Hides both; harmless when they are not up.
  void dismiss();
  bool isShown() const { return _shown; }

Q_SIGNALS:
  void shownChanged(bool shown);

private:
  LoadingBarrier() = default;
  bool _shown = false;
};

}  // namespace kelvo::account
