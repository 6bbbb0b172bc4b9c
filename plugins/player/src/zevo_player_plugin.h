// The player plug-in: the SDK, player and download channels of one registrar.
#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/method_call.h"
#include "toolkit/method_channel.h"
#include "toolkit/method_result.h"
#include "toolkit/plugin.h"
#include "toolkit/plugin_registrar.h"
#include "video_renderer_registry.h"
#include "zevo_downloader.h"

namespace zevo_player_plugin {

class ZevoPlayerPlugin final : public toolkit::Plugin {
 public:
  // Installs the three channels' handlers on the registrar's messenger.
  explicit ZevoPlayerPlugin(toolkit::PluginRegistrar* registrar);
  // Stops every task, disposes every renderer and removes the handlers.
  ~ZevoPlayerPlugin() override;
  ZevoPlayerPlugin(const ZevoPlayerPlugin&) = delete;
  ZevoPlayerPlugin& operator=(const ZevoPlayerPlugin&) = delete;

  void HandleCommonCall(const toolkit::MethodCall& call, std::unique_ptr<toolkit::MethodResult> result);
  void HandlePlayerCall(const toolkit::MethodCall& call, std::unique_ptr<toolkit::MethodResult> result);
  void HandleDownloadCall(const toolkit::MethodCall& call, std::unique_ptr<toolkit::MethodResult> result);

 private:
  void HandleRendererCall(const std::string& method, const toolkit::EncodableMap& arguments,
                          toolkit::MethodResult& result);
  void StartRemux(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);

  toolkit::PluginRegistrar* registrar_;
  std::unique_ptr<VideoRendererRegistry> registry_;
  int64_t task_counter_ = 0;
  // Shared only so that relayed events can look tasks up after the fact.
  std::shared_ptr<ZEVODownloader::Relay::Directory> tasks_;
  toolkit::MethodChannel sdk_channel_;
  toolkit::MethodChannel player_channel_;
  toolkit::MethodChannel download_channel_;
};

}  // namespace zevo_player_plugin
