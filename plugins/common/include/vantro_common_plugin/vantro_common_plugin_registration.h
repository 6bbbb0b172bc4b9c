// Registration export of the common plug-in, called once by the host with its registrar.
#pragma once

#include "toolkit/plugin_registrar.h"

extern "C" TOOLKIT_PLUGIN_EXPORT void VantroCommonPluginRegisterWithRegistrar(ToolkitPluginRegistrarRef registrar);
