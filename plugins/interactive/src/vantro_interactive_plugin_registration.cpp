// The interactive plug-in's registration with the host.
#include "vantro_interactive_plugin/vantro_interactive_plugin_registration.h"

#include "vantro_interactive_plugin.h"

void VantroInteractivePluginRegisterWithRegistrar(ToolkitPluginRegistrarRef registrar) {
  zevo_interact_plugin::VantroInteractivePlugin::RegisterWithRegistrar(toolkit::PluginRegistrarFromRef(registrar));
}
