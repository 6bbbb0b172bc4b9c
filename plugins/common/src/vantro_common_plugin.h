// The common plug-in: the start-up method of the common channel.
#pragma once

#include <memory>

#include "toolkit/method_call.h"
#include "toolkit/method_channel.h"
#include "toolkit/method_result.h"
#include "toolkit/plugin.h"
#include "toolkit/plugin_registrar.h"

namespace vantro_common_plugin {

class VantroCommonPlugin final : public toolkit::Plugin {
 public:
  explicit VantroCommonPlugin(toolkit::PluginRegistrar* registrar);
  ~VantroCommonPlugin() override;
  VantroCommonPlugin(const VantroCommonPlugin&) = delete;
  VantroCommonPlugin& operator=(const VantroCommonPlugin&) = delete;

  void HandleMethodCall(const toolkit::MethodCall& call, std::unique_ptr<toolkit::MethodResult> result);

 private:
  toolkit::MethodChannel channel_;
};

}  // namespace vantro_common_plugin
