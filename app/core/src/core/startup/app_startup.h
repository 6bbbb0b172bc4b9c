// The application's start-up: the entry routine's steps in their order, the
// start-up configuration it launches, and the overlay settings.
#pragma once

#include "core/models/cache_model.h"
#include "core/services/vantro_common_plugin.h"

#include <QFuture>
#include <memory>

namespace toolkit {
class BinaryMessenger;
class TextureStore;
}

namespace kelvo {

class RootWindow;

// Runs the entry routine's steps on `window`; the future completes after the
// root view has been started (every failed step is logged and passed).
QFuture<void> appMain(RootWindow& window);
// Log level and folder, settings cache and the native plug-ins' log level.
QFuture<void> initMeetingConfig();
void configLoading();
// The plug-ins' log level for a cached SDK log level.
SDKLogLevel pluginLogLevel(SDKLogLevelType cached);

// The entry routine for the host: the window with its messenger.
std::unique_ptr<RootWindow> startApplication(toolkit::BinaryMessenger& messenger, toolkit::TextureStore& textures);

}  // namespace kelvo
