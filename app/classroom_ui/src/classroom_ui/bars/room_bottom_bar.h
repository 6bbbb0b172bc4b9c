// The strip along the bottom of the classroom: the teacher's own microphone,
// camera and share controls, the device menus, and the button that starts and
// ends the class (desktop); microphone, camera and members on mobile. On the
// desktop it is also the room's device listener: it reopens an open device
// menu whose list changed and moves off a camera that was unplugged.
#pragma once

#include "classroom_ui/room/room_scope.h"
#include "classroom_ui/widgets/subscriptions.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QHBoxLayout;
class QMenu;
class QPushButton;

namespace kelvo {
class Timer;
}

namespace kelvo::classroom_ui {

class ArrowButton;
class BarItem;

class RoomBottomBar : public QWidget {
  Q_OBJECT
public:
  RoomBottomBar(RoomScope& scope, QWidget* parent = nullptr);
  ~RoomBottomBar() override;

  // The controls; the arrows, the share button and the class button are null on mobile,
  // the member button on the desktop.
  BarItem* micToggle() const { return _mic; }
  BarItem* cameraToggle() const { return _camera; }
  BarItem* shareButton() const { return _share; }
  BarItem* memberButton() const { return _members; }
  ArrowButton* audioArrow() const { return _audioArrow; }
  ArrowButton* cameraArrow() const { return _cameraArrow; }
  QPushButton* classButton() const { return _classButton; }

  // The open device menu, if any (tests choose rows in it).
  QMenu* openMenu() const;
  bool audioMenuOpen() const { return _audioMenuOpen; }
  bool cameraMenuOpen() const { return _cameraMenuOpen; }
  bool cameraBusy() const { return _cameraBusy; }

  void muteLocalAudio();
  void muteLocalVideo();
  void selectMic();
  void selectCamera();
  void screenShareAction();
  void classButtonAction();

protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildDesktop();
  void buildMobile();
  void rebuildToggles();
  void rebuildShare();
  void rebuildClassButton();
  bool showNotInitOverlayIfNeeded();
  void fillAudioMenu(QMenu* menu);
  void fillCameraMenu(QMenu* menu);
  void chooseAudio(const QString& value);
  void chooseCamera(const QString& value);
  void showMenu(QMenu* menu, QPoint windowOrigin, int generation, bool audio);
  void closeAndReopen(bool audio);
  void onAudioDeviceInputChange(const QString& deviceName);
  void onVideoDeviceChanged(const QString& deviceId, bool removed);
  bool cameraOn() const;
  bool microphoneOn() const;
  bool cameraToggleOn() const;

  RoomScope& _scope;
  bool _desktop;
  int _barHeight;
  BarItem* _mic = nullptr;
  BarItem* _camera = nullptr;
  BarItem* _share = nullptr;
  BarItem* _members = nullptr;
  ArrowButton* _audioArrow = nullptr;
  ArrowButton* _cameraArrow = nullptr;
  QPushButton* _classButton = nullptr;
  bool _living = false;
  bool _cameraBusy = false;
  bool _audioMenuOpen = false;
  bool _cameraMenuOpen = false;
  // A menu opening or open; a newer generation makes an older opening stale,
  // so that closing one never closes anything else.
  int _audioGeneration = 0;
  int _cameraGeneration = 0;
  QPointer<QMenu> _audioMenu;
  QPointer<QMenu> _cameraMenu;
  // Runs for a moment after the class started or ended; presses meanwhile are ignored.
  std::unique_ptr<Timer> _classButtonSettling;
  Subscriptions _subscriptions;
};

}  // namespace kelvo::classroom_ui
