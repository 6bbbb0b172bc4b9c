// The interactive plug-in's registration with the host.
#include "vantro_interactive_plugin/vantro_interactive_plugin_registration.h"

void VantroInteractivePluginRegisterWithRegistrar(ToolkitPluginRegistrarRef /*registrar*/) {}
