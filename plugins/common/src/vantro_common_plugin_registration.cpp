// The common plug-in's registration with the host.
#include "vantro_common_plugin/vantro_common_plugin_registration.h"

void VantroCommonPluginRegisterWithRegistrar(ToolkitPluginRegistrarRef /*registrar*/) {}
