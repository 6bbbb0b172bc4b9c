// The top bar of the teacher home: logo, "刷新", the identity's name, "切换用户"
// and "退出".
#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace kelvo::course_select {

class ElidedLabel;

class GoodsNavBar : public QWidget {
  Q_OBJECT
public:
  GoodsNavBar(std::function<void()> onRefresh, std::function<void()> onLogout, QWidget* parent = nullptr);

  // Reads the identity's name from the user store again.
  void rebuild();

  QPushButton* refreshButton() const { return _refresh; }
  QPushButton* switchUserButton() const { return _switchUser; }
  QPushButton* logoutButton() const { return _logout; }
  ElidedLabel* nameLabel() const { return _name; }

  static constexpr int nameWidth = 75;

Q_SIGNALS:
  void switchUserRequested();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QPushButton* _refresh;
  ElidedLabel* _name;
  QPushButton* _switchUser;
  QPushButton* _logout;
};

}  // namespace kelvo::course_select
