// The player plug-in's registration with the host.
#include "zevoplayer_plugin/zevo_player_plugin_registration.h"

#include <memory>

#include "zevo_player_plugin.h"

void ZevoPlayerPluginRegisterWithRegistrar(ToolkitPluginRegistrarRef registrar_ref) {
  toolkit::PluginRegistrar* registrar = toolkit::PluginRegistrarFromRef(registrar_ref);
  registrar->AddPlugin(std::make_unique<zevo_player_plugin::ZevoPlayerPlugin>(registrar));
}
