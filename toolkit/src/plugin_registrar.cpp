// Ownership of plug-ins and the handle of the C registration export.
#include "toolkit/plugin_registrar.h"

namespace toolkit {

PluginRegistrar::PluginRegistrar(BinaryMessenger& messenger, TextureRegistrar& textures, TaskRunner& task_runner)
    : messenger_(messenger), textures_(textures), task_runner_(task_runner) {}

PluginRegistrar::~PluginRegistrar() {
  while (!plugins_.empty()) plugins_.pop_back();
}

void PluginRegistrar::AddPlugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }

PluginRegistrar* PluginRegistrarFromRef(ToolkitPluginRegistrarRef ref) { return reinterpret_cast<PluginRegistrar*>(ref); }

}  // namespace toolkit
