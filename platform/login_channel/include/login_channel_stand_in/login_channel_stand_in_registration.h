// Registration of our native side of "login_channel" with the host: the
// platform sign-in that the mobile layout relies on, for the mobile layout on
// Linux, which has no platform sign-in of its own.
#pragma once

#include "toolkit/plugin_registrar.h"

void LoginChannelStandInRegisterWithRegistrar(ToolkitPluginRegistrarRef registrar);
