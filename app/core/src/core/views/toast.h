// Short messages at the top of the window; the overlay layer shows them.
#pragma once

#include <QObject>
#include <QString>

namespace kelvo {

class Toast : public QObject {
  Q_OBJECT
public:
  static Toast& instance();
  static void show(const QString& text) { Q_EMIT instance().shown(text); }

Q_SIGNALS:
  void shown(const QString& text);
};

}  // namespace kelvo
