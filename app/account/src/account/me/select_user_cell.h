// A card of one school identity; a tap makes it the selected identity.
#pragma once

#include "core/models/user_models.h"

#include <QWidget>

namespace kelvo::account {

class SelectUserCell : public QWidget {
  Q_OBJECT
public:
  SelectUserCell(UserInfo userInfo, int index, QWidget* parent = nullptr);

  bool isCurrent() const { return _current; }
  QString identityName() const;
  void tap();

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  UserInfo _userInfo;
  int _index;
  bool _current = false;
};

}  // namespace kelvo::account
