// The account's school identities (students and teachers alike); a tap makes
// one the selected identity.
#pragma once

#include "core/models/user_models.h"
#include "core/services/event_bus.h"

#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace kelvo::account {

class SelectUserCell;

class SelectUserPage : public QWidget {
  Q_OBJECT
public:
  explicit SelectUserPage(QString title, QWidget* parent = nullptr);

  QString title() const { return _title; }
  std::vector<SelectUserCell*> cells() const;

private:
  void rebuild();
  void returnToRoot(const QVariant&);

  QString _title;
  QWidget* _list;
  QVBoxLayout* _listLayout;
  EventSubscriptions _subscriptions;
};

}  // namespace kelvo::account
