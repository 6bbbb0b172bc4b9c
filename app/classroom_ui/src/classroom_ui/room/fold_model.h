// The classroom's fold state, which the device menus read when they open.
#pragma once

#include <QObject>

namespace kelvo::classroom_ui {

class FoldModel : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  bool fold() const { return _fold; }
  double width() const { return _width; }
  void setFold(bool fold);

Q_SIGNALS:
  void changed();

private:
  bool _fold = true;
  double _width = 284;
};

}  // namespace kelvo::classroom_ui
