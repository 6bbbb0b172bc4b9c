// Push-to-talk with the space key: holding space opens a closed microphone,
// releasing it (or any other key while it is held) closes it again. Repeats
// of a held key, which the platform sends as press and release pairs, change
// nothing.
#pragma once

#include <functional>

class QKeyEvent;

namespace kelvo::classroom_ui {

class PushToTalk {
public:
  // `microphoneClosed` reads the room's own-microphone mute; `toggle` runs
  // the page's microphone toggle.
  PushToTalk(std::function<bool()> microphoneClosed, std::function<void()> toggle);

  // True when the event is handled and goes no further: every space press.
  bool keyPressed(int key, bool autoRepeat);
  // Releases are never handled; they only may close the microphone again.
  bool keyReleased(bool autoRepeat);
  // The same for a Qt key event, which is accepted or ignored accordingly.
  bool handle(QKeyEvent* event);

  bool spaceHeld() const { return _spaceHeld; }

private:
  std::function<bool()> _microphoneClosed;
  std::function<void()> _toggle;
  bool _spaceHeld = false;
};

}  // namespace kelvo::classroom_ui
