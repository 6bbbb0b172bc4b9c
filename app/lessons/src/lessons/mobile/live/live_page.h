// The mobile live-lessons tab: today's lessons, reloaded every 10 s while the
// tab is shown, the lesson being taught in the player view on top, and the
// student's attendance reported every 10 s while it plays.
#pragma once

#include "lessons/mobile/lesson_tab_scaffold.h"
#include "lessons/mobile/live/player_view_widget.h"
#include "core/models/user_models.h"
#include "core/services/coroutines.h"
#include "core/services/event_bus.h"
#include "core/services/timer.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

namespace kelvo::lessons {
class EndDrawer;
class LandscapeBack;
}  // namespace kelvo::lessons

namespace kelvo::lessons::live {

class LivePage : public QWidget {
  Q_OBJECT
public:
  explicit LivePage(QWidget* parent = nullptr);
  ~LivePage() override;

  QFuture<void> onRefresh(bool isForceRefreshPlayer = false, bool isShowTost = true);
  void listenEventLogout(const QVariant&);
  void listenEventStart(const QVariant&);
  void listenEventStop(const QVariant&);

  const std::vector<ScheduleModel>& lessons() const { return _lessons; }
  const std::optional<ScheduleModel>& currentLesson() const { return _currentLesson; }
  PlayerViewWidget* playerView() const { return _playerView; }
  bool isReporting() const { return _reportTimer && _reportTimer->isActive(); }
  bool isRefreshing() const { return _refreshTimer && _refreshTimer->isActive(); }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  Co<void> runRefresh(bool isForceRefreshPlayer, bool isShowTost);
  void refreshPlayer(bool force);
  void startTimer();
  void cancelTimer();
  void timerReportStart();
  void cancelReport();
  void report(qint64 eof = 1);
  void sendReport(const ScheduleModel& lesson, qint64 eof);
  void openCourseDrawer();
  void closeCourseDrawer();
  void rebuild();

  std::vector<ScheduleModel> _lessons;
  std::optional<UserInfo> _user;
  std::unique_ptr<Timer> _refreshTimer;
  std::optional<DeviceList> _viewDevices;
  std::optional<QString> _viewUrl;
  bool _isLoading = true;
  std::optional<ScheduleModel> _currentLesson;
  std::unique_ptr<Timer> _reportTimer;
  // The lesson of the last report: the final one names it even when the
  // lesson is no longer current (it ended).
  std::optional<ScheduleModel> _reportedLesson;
  // Counts the times the tab was left: a reload answered after that is stale.
  int _stops = 0;
  EventSubscriptions _events;

  LessonTabScaffold _scaffold;
  QPointer<PlayerViewWidget> _playerView;
  QPointer<EndDrawer> _drawer;
  LandscapeBack* _landscapeBack;
};

}  // namespace kelvo::lessons::live
