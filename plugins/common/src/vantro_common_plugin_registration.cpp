// The common plug-in's registration with the host.
#include "vantro_common_plugin/vantro_common_plugin_registration.h"

#include <memory>

#include "vantro_common_plugin.h"

void VantroCommonPluginRegisterWithRegistrar(ToolkitPluginRegistrarRef registrar_ref) {
  toolkit::PluginRegistrar* registrar = toolkit::PluginRegistrarFromRef(registrar_ref);
  registrar->AddPlugin(std::make_unique<vantro_common_plugin::VantroCommonPlugin>(registrar));
}
