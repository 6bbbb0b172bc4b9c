// The player plug-in's renderers by texture id (platform thread only).
#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/binary_messenger.h"
#include "toolkit/encodable_value.h"
#include "toolkit/method_result.h"
#include "toolkit/task_runner.h"
#include "toolkit/texture_registrar.h"
#include "zevo_player_renderer.h"

namespace zevo_player_plugin {

class VideoRendererRegistry {
 public:
  // All three must outlive the registry.
  VideoRendererRegistry(toolkit::BinaryMessenger* messenger, toolkit::TextureRegistrar* textures,
                        toolkit::TaskRunner& runner);
  // Disposes every renderer still registered.
  ~VideoRendererRegistry();
  VideoRendererRegistry(const VideoRendererRegistry&) = delete;
  VideoRendererRegistry& operator=(const VideoRendererRegistry&) = delete;

  // Replies with the new renderer's texture id.
  void CreateVideoRendererTexture(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  // Null when no renderer has the id.
  ZEVOPlayerRenderer* Find(int64_t texture_id) const;
  // Replies null, or the error "VideoRendererDisposeFailed" for an unknown id.
  void VideoRendererDispose(int64_t texture_id, toolkit::MethodResult& result);

 private:
  toolkit::BinaryMessenger* messenger_;
  toolkit::TextureRegistrar* textures_;
  toolkit::TaskRunner& runner_;
  // Shared only so that relayed events can look renderers up after the fact.
  std::shared_ptr<ZEVOPlayerRenderer::Relay::Directory> renderers_;
};

}  // namespace zevo_player_plugin
