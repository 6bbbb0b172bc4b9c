// Loads the web engine's module once, when the first web page needs it.
#pragma once

namespace kelvo {

class WebContentPlugin;

class WebEngineLoader {
public:
  // The engine, or null when it cannot run in this process (the reason is logged once).
  static WebContentPlugin* plugin();
};

}  // namespace kelvo
