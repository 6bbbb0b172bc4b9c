// The mobile layout's tab shell: live lessons, recorded lessons and the
// personal page, with sign-in, connectivity and lifecycle handling.
#pragma once

#include "core/services/app_lifecycle.h"
#include "core/services/connectivity_monitor.h"
#include "core/services/event_bus.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QStackedWidget;

namespace kelvo {

class TabbarPage : public QWidget {
  Q_OBJECT
public:
  explicit TabbarPage(QWidget* parent = nullptr);

  void selectTab(int index);
  bool isTabbarHidden() const { return _hidden; }
  QWidget* tabPage(int index) const;
  QAbstractButton* tabButton(int index) const;

  void loginIfNeeded();
  void listenEventLogin(const QVariant& user);
  void listenEventLogout(const QVariant&);
  void hideTabbar(const QVariant&);
  void showTabbar(const QVariant&);
  // Connectivity changes, with the kind of the new connection.
  void updateConnectionStatus(Connection connection);
  void handleInterruption(const QString& message);
  void handleApplicationState(AppLifecycleState state);

private:
  void tabChanged(int index);
  static void signOutAfterFailedSignIn(const QPointer<TabbarPage>& page);

  bool _hidden = false;
  bool _signInHeld = false;  // a sign-in failed: the logout it caused starts none
  QStackedWidget* _pages;
  QWidget* _bar;
  QButtonGroup* _tabs;
  std::optional<Connection> _remembered;
  EventSubscriptions _loginSubscriptions;
  EventSubscriptions _tabbarSubscriptions;
};

}  // namespace kelvo
