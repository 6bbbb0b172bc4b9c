// Registration export of the interactive plug-in, called once by the host with its registrar.
#pragma once

#include "toolkit/plugin_registrar.h"

extern "C" TOOLKIT_PLUGIN_EXPORT void VantroInteractivePluginRegisterWithRegistrar(ToolkitPluginRegistrarRef registrar);
