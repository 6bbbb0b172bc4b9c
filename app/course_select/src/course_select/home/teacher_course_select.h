// The desktop home of a signed-in teacher: a dark side bar with the avatar and
// the three pane buttons, the top bar, and today's timetable, the recorded
// lessons or the taught courses below it. It also owns the ways out: signing
// out, switching to another teacher identity and closing the window.
#pragma once

#include "core/models/user_models.h"
#include "core/services/event_bus.h"

#include <QWidget>
#include <optional>

class QToolButton;
class QVBoxLayout;

namespace kelvo::course_select {

class GoodsNavBar;

class TeacherCourseSelect : public QWidget {
  Q_OBJECT
public:
  explicit TeacherCourseSelect(QWidget* parent = nullptr);

  // Shows pane `index` (0 timetable, 1 recorded lessons, 2 courses); the pane
  // shown before is disposed, the same index keeps its pane.
  void selectPane(int index);
  void _didLogout(const QVariant& = {});
  void refresh();
  void logout();
  void switchUser();

  int selectedIndex() const { return _selectedIndex; }
  QWidget* pane() const { return _pane; }
  GoodsNavBar* navBar() const { return _navBar; }
  QToolButton* paneButton(int index) const { return _buttons[index]; }
  QWidget* avatar() const { return _avatar; }

  static const QString paneIcons[3];

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  QWidget* makePane(int index);
  void paintButtons();

  int _selectedIndex = 0;
  std::optional<UserInfo> _userInfo;
  QWidget* _avatar;
  QToolButton* _buttons[3];
  GoodsNavBar* _navBar;
  QVBoxLayout* _content;
  QWidget* _pane = nullptr;  // a child, replaced on every pane change
  EventSubscriptions _subscriptions;
};

}  // namespace kelvo::course_select
