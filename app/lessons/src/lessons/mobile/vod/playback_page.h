// The mobile recorded-lessons tab: the lessons of a day chosen in a calendar
// sheet, the player view on top, and in landscape the player alone with the
// course and speed drawers.
#pragma once

#include "lessons/mobile/lesson_tab_scaffold.h"
#include "lessons/mobile/vod/player_view_widget.h"
#include "core/models/user_models.h"
#include "core/services/coroutines.h"
#include "core/services/event_bus.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class QPushButton;

namespace kelvo::lessons {
class EndDrawer;
class LandscapeBack;
}  // namespace kelvo::lessons

namespace kelvo::lessons::vod {

class PlaybackPage : public QWidget {
  Q_OBJECT
public:
  explicit PlaybackPage(QWidget* parent = nullptr);

  // The defaults suit a pull to refresh: the current lesson stays and a failure is shown. With
  // `isSameDay` false, the first lesson of a day that has lessons becomes the current one.
  QFuture<void> onRefresh(bool isSameDay = true, bool isShowTost = true);
  void chooseDay(const QDate& day);
  void chooseLesson(const ScheduleModel& lesson);
  void chooseRate(double rate);
  void openCalendar();

  void listenEventLogin(const QVariant&);
  void listenEventLogout(const QVariant&);
  void listenEventVodRefresh(const QVariant&);

  const std::vector<ScheduleModel>& lessons() const { return _lessons; }
  const std::optional<ScheduleModel>& currentLesson() const { return _currentLesson; }
  bool isLoading() const { return _isLoading; }
  qint64 dateMs() const { return _dateMs; }
  PlayerViewWidget* playerView() const { return _playerView; }
  QString dayHeaderText() const;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  Co<void> runRefresh(bool isSameDay, bool isShowTost);
  void refreshPlayer(const std::optional<ScheduleModel>& lesson);
  void openEndDrawer(bool rateDrawer);
  void closeEndDrawer();
  void rebuild();

  std::vector<ScheduleModel> _lessons;
  std::optional<UserInfo> _user;
  // True at the start and after a login, until a fetch ends or finds no user; the list is not
  // shown meanwhile.
  bool _isLoading = true;
  // Milliseconds since the epoch: the present moment at first, local midnight once a day has been
  // chosen.
  qint64 _dateMs;
  // A copy and not a reference into `_lessons`, so it outlives the clearing of that list.
  std::optional<ScheduleModel> _currentLesson;
  // Set by a login and dropped by the next vodRefresh event.
  bool _isRefreshPending = false;
  bool _isRateDrawer = false;
  EventSubscriptions _events;

  LessonTabScaffold _scaffold;
  QPushButton* _dayText;
  // A QPointer, so it reads as null once the view has been deleted.
  QPointer<PlayerViewWidget> _playerView;
  QPointer<EndDrawer> _endDrawer;
  LandscapeBack* _landscapeBack;
};

}  // namespace kelvo::lessons::vod
