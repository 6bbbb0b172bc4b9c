// The choice among the account's teacher identities: one card each, a row of
// up to three or a grid of four columns, on the choice's background.
#pragma once

#include "core/models/user_models.h"
#include "core/services/event_bus.h"

#include <QWidget>
#include <functional>
#include <optional>

class QGridLayout;

namespace kelvo::account {

class MouseRegionContainer;

class SelectTeacherPage : public QWidget {
  Q_OBJECT
public:
  // `onSelect` gets this page as build context and the identity tapped.
  using OnSelect = std::function<void(QWidget* context, const UserEdu& identity)>;

  SelectTeacherPage(std::optional<QString> title, UserInfo userInfo, OnSelect onSelect, QWidget* parent = nullptr);

  const UserInfo& userInfo() const { return _userInfo; }
  std::vector<MouseRegionContainer*> cards() const;
  // Columns of the card layout: the number of cards up to three, else four.
  int columns() const { return _columns; }
  // Calls onSelect for the card at `index` in a later turn, once no event of
  // the card is being handled (the page is usually replaced by then).
  void select(int index);

  static constexpr int rowHeight = 320;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void rebuild();
  void returnToRoot(const QVariant&);

  std::optional<QString> _title;
  UserInfo _userInfo;
  OnSelect _onSelect;
  QWidget* _cards;
  int _columns = 0;
  EventSubscriptions _subscriptions;
};

}  // namespace kelvo::account
