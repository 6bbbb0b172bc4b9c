// The account's personal data with the identity switch and the sign-out.
#pragma once

#include "core/models/local_model.h"
#include "core/models/user_models.h"
#include "core/services/event_bus.h"

#include <QWidget>
#include <optional>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace kelvo::account {

class PersonInfoPage : public QWidget {
  Q_OBJECT
public:
  explicit PersonInfoPage(QWidget* parent = nullptr);

  const std::vector<LocalModel>& rows() const { return _rows; }
  // The values the rows show, in order.
  QStringList rowValues() const;
  QPushButton* switchButton() const { return _switch; }
  QPushButton* signOutButton() const { return _signOut; }
  // Opens the sign-out confirmation.
  void confirmSignOut();

private:
  void rebuild();
  void returnToRoot(const QVariant&);

  std::vector<LocalModel> _rows;
  QWidget* _content;
  QVBoxLayout* _contentLayout;
  QPushButton* _switch = nullptr;
  QPushButton* _signOut = nullptr;
  EventSubscriptions _subscriptions;
};

}  // namespace kelvo::account
