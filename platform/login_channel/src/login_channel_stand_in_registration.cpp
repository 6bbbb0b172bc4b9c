// The login channel stand-in's registration with the host.
#include "login_channel_stand_in/login_channel_stand_in_registration.h"

#include "login_channel_plugin.h"

#include <memory>

// The plugin uses the registrar to reach the messenger for its channel, and the registrar in turn
// takes ownership of the plugin.
void LoginChannelStandInRegisterWithRegistrar(ToolkitPluginRegistrarRef registrar_ref) {
  toolkit::PluginRegistrar* registrar = toolkit::PluginRegistrarFromRef(registrar_ref);
  registrar->AddPlugin(std::make_unique<login_channel_stand_in::LoginChannelPlugin>(registrar));
}
