// The player plug-in's registration with the host.
#include "zevoplayer_plugin/zevo_player_plugin_registration.h"

void ZevoPlayerPluginRegisterWithRegistrar(ToolkitPluginRegistrarRef /*registrar*/) {}
