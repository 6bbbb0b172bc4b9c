// What a plug-in gets at registration: the messenger, the texture registrar and
// the platform thread's task runner; it hands its plug-in object over to keep.
//
//   extern "C" TOOLKIT_PLUGIN_EXPORT void ZevoPlayerPluginRegisterWithRegistrar(ToolkitPluginRegistrarRef ref) {
//     toolkit::PluginRegistrar* registrar = toolkit::PluginRegistrarFromRef(ref);
//     auto plugin = std::make_unique<MyPlugin>(registrar);
//     registrar->AddPlugin(std::move(plugin));
//   }
#pragma once

#include <memory>
#include <vector>

#include "toolkit/binary_messenger.h"
#include "toolkit/export.h"
#include "toolkit/plugin.h"
#include "toolkit/task_runner.h"
#include "toolkit/texture_registrar.h"

// The opaque handle that crosses the C registration export of a plug-in.
typedef struct ToolkitPluginRegistrar* ToolkitPluginRegistrarRef;

// Marks a plug-in's registration export.
#define TOOLKIT_PLUGIN_EXPORT __attribute__((visibility("default")))

namespace toolkit {

class TOOLKIT_EXPORT PluginRegistrar {
 public:
  // All three must outlive the registrar.
  PluginRegistrar(BinaryMessenger& messenger, TextureRegistrar& textures, TaskRunner& task_runner);
  // Destroys the plug-ins, the last added first.
  ~PluginRegistrar();
  PluginRegistrar(const PluginRegistrar&) = delete;
  PluginRegistrar& operator=(const PluginRegistrar&) = delete;

  BinaryMessenger* messenger() const { return &messenger_; }
  TextureRegistrar* texture_registrar() const { return &textures_; }
  TaskRunner* task_runner() const { return &task_runner_; }

  void AddPlugin(std::unique_ptr<Plugin> plugin);

  ToolkitPluginRegistrarRef ref() { return reinterpret_cast<ToolkitPluginRegistrarRef>(this); }

 private:
  BinaryMessenger& messenger_;
  TextureRegistrar& textures_;
  TaskRunner& task_runner_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
};

TOOLKIT_EXPORT PluginRegistrar* PluginRegistrarFromRef(ToolkitPluginRegistrarRef ref);

// The type of every plug-in's registration export.
using PluginRegistration = void (*)(ToolkitPluginRegistrarRef registrar);

}  // namespace toolkit
