#include "classroom_ui/room/push_to_talk.h"

#include <QKeyEvent>

namespace kelvo::classroom_ui {

PushToTalk::PushToTalk(std::function<bool()> microphoneClosed, std::function<void(bool open)> setMicrophoneOpen)
    : _microphoneClosed(std::move(microphoneClosed)), _setMicrophoneOpen(std::move(setMicrophoneOpen)) {}

bool PushToTalk::keyPressed(int key, bool autoRepeat) {
  if (key != Qt::Key_Space) return false;
  if (!autoRepeat && !_spaceHeld && _microphoneClosed()) {
    _spaceHeld = true;
    _setMicrophoneOpen(true);
  }
  return true;
}

bool PushToTalk::keyReleased(bool autoRepeat) {
  if (autoRepeat || !_spaceHeld) return false;
  _spaceHeld = false;
  // Closed meanwhile (the host's mute): nothing to close.
  if (!_microphoneClosed()) _setMicrophoneOpen(false);
  return false;
}

bool PushToTalk::handle(QKeyEvent* event) {
  bool handled = false;
  if (event->type() == QEvent::KeyPress) {
    handled = keyPressed(event->key(), event->isAutoRepeat());
  } else if (event->type() == QEvent::KeyRelease) {
    handled = keyReleased(event->isAutoRepeat());
  }
  event->setAccepted(handled);
  return handled;
}

}  // namespace kelvo::classroom_ui
