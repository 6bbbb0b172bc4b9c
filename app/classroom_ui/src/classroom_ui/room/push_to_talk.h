// Push-to-talk with the space key: holding space opens a closed microphone,
// releasing it (or any other key while it is held) closes it again. Repeats
// of a held key, which the platform sends as press and release pairs, change
// nothing. A release always ends the hold, even while the engine has not yet
// answered the request that opened the microphone.
#pragma once

#include <functional>

class QKeyEvent;

namespace kelvo::classroom_ui {

class PushToTalk {
public:
  // `microphoneClosed` reads the room's own-microphone mute (as last asked
  // for); `setMicrophoneOpen` asks for the microphone open or closed.
  PushToTalk(std::function<bool()> microphoneClosed, std::function<void(bool open)> setMicrophoneOpen);

  // True when the event is handled and goes no further: every space press.
  bool keyPressed(int key, bool autoRepeat);
  // Releases are never handled; they only may close the microphone again.
  bool keyReleased(bool autoRepeat);
  // The same for a Qt key event, which is accepted or ignored accordingly.
  bool handle(QKeyEvent* event);

  bool spaceHeld() const { return _spaceHeld; }

private:
  std::function<bool()> _microphoneClosed;
  std::function<void(bool open)> _setMicrophoneOpen;
  bool _spaceHeld = false;
};

}  // namespace kelvo::classroom_ui
