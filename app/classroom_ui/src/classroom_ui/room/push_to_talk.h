// Push-to-talk with the space key: holding space opens a closed microphone,
// releasing it (or any other key while it is held) closes it again. Repeats
// of a held key, which the platform sends as press and release pairs, change
// nothing, whether or not they are marked as repeats: a space release closes
// the microphone only when no space press follows it within a short delay.
// A release always ends the hold, even while the engine has not yet answered
// the request that opened the microphone.
#pragma once

#include "core/services/timer.h"

#include <chrono>
#include <functional>
#include <memory>

class QKeyEvent;

namespace kelvo::classroom_ui {

class PushToTalk {
public:
  // X11 sends a held key's repeat as a release and a press about 1 ms apart,
  // and Qt marks the pair as a repeat only when both are already queued, which
  // on a busy machine they often are not. 50 ms gives the press fifty times
  // its usual gap, and is longer than the 30-40 ms between repeats, so that
  // even a repeat whose press went missing is bridged by the next one; a
  // teacher who lets go still cannot say anything before the microphone closes.
  static constexpr std::chrono::milliseconds releaseDelay{50};

  // `microphoneClosed` reads the room's own-microphone mute (as last asked
  // for); `setMicrophoneOpen` asks for the microphone open or closed.
  PushToTalk(std::function<bool()> microphoneClosed, std::function<void(bool open)> setMicrophoneOpen);

  // True when the event is handled and goes no further: every space press.
  bool keyPressed(int key, bool autoRepeat);
  // Releases are never handled; they only may close the microphone again.
  bool keyReleased(int key, bool autoRepeat);
  // The same for a Qt key event, which is accepted or ignored accordingly.
  bool handle(QKeyEvent* event);

  bool spaceHeld() const { return _spaceHeld; }

private:
  void endHold();

  std::function<bool()> _microphoneClosed;
  std::function<void(bool open)> _setMicrophoneOpen;
  bool _spaceHeld = false;
  // Runs from a space release until the release counts; a space press stops it.
  std::unique_ptr<Timer> _releaseTimer;
};

}  // namespace kelvo::classroom_ui
