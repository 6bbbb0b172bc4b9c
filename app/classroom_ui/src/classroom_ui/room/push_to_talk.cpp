/*
 * Turns key events into requests to open or close the microphone, made through two callbacks.
 * _spaceHeld marks a hold that this class began, and endHold() finishes it, called by the delay
 * timer or directly when another key is released.
 */
#include "classroom_ui/room/push_to_talk.h"

#include "core/services/clock.h"

#include <QKeyEvent>

namespace kelvo::classroom_ui {

PushToTalk::PushToTalk(std::function<bool()> microphoneClosed, std::function<void(bool open)> setMicrophoneOpen)
    : _microphoneClosed(std::move(microphoneClosed)), _setMicrophoneOpen(std::move(setMicrophoneOpen)) {}

bool PushToTalk::keyPressed(int key, bool autoRepeat) {
  if (key != Qt::Key_Space) return false;
  if (_releaseTimer && _releaseTimer->isActive()) {
    // The press of a repeat pair: the hold goes on.
    _releaseTimer->stop();
    return true;
  }
  // A microphone that is already open starts no hold, so releasing space later leaves it open.
  if (!autoRepeat && !_spaceHeld && _microphoneClosed()) {
    _spaceHeld = true;
    _setMicrophoneOpen(true);
  }
  return true;
}

bool PushToTalk::keyReleased(int key, bool autoRepeat) {
  if (autoRepeat || !_spaceHeld) return false;
  if (key != Qt::Key_Space) {
    endHold();
    return false;
  }
  if (!_releaseTimer) {
    _releaseTimer = Clock::instance().createTimer();
    _releaseTimer->setSingleShot(true);
    _releaseTimer->setCallback([this] { endHold(); });
  }
  // A press 1 ms later stops the timer and the hold goes on; without one, endHold() runs after 50
  // ms.
  _releaseTimer->start(releaseDelay);
  return false;
}

void PushToTalk::endHold() {
  // A timer left running would make the next space press pass for a repeat and open nothing.
  if (_releaseTimer) _releaseTimer->stop();
  if (!_spaceHeld) return;
  _spaceHeld = false;
  // Closed meanwhile (the host's mute): nothing to close.
  if (!_microphoneClosed()) _setMicrophoneOpen(false);
}

bool PushToTalk::handle(QKeyEvent* event) {
  bool handled = false;
  if (event->type() == QEvent::KeyPress) {
    handled = keyPressed(event->key(), event->isAutoRepeat());
  } else if (event->type() == QEvent::KeyRelease) {
    handled = keyReleased(event->key(), event->isAutoRepeat());
  }
  event->setAccepted(handled);
  return handled;
}

}  // namespace kelvo::classroom_ui
