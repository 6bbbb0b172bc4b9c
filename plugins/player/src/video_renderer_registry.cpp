// Creating, finding and disposing renderers.
#include "video_renderer_registry.h"

#include <cinttypes>
#include <cstdio>

namespace zevo_player_plugin {

// Owns the renderers in a map keyed by texture id, which each renderer also receives on creation.
// Creating one stores it under the id it reports, Find lends out a plain pointer, and disposal by
// id or by the destructor calls Dispose before the entry goes.
VideoRendererRegistry::VideoRendererRegistry(toolkit::BinaryMessenger* messenger, toolkit::TextureRegistrar* textures,
                                             toolkit::TaskRunner& runner)
    : messenger_(messenger),
      textures_(textures),
      runner_(runner),
      renderers_(std::make_shared<ZEVOPlayerRenderer::Relay::Directory>()) {}

VideoRendererRegistry::~VideoRendererRegistry() {
  for (auto& [id, renderer] : *renderers_) renderer->Dispose();
  renderers_->clear();
}

void VideoRendererRegistry::CreateVideoRendererTexture(const toolkit::EncodableMap& arguments,
                                                       toolkit::MethodResult& result) {
  auto renderer = std::make_unique<ZEVOPlayerRenderer>(messenger_, textures_, runner_, renderers_, arguments);
  const int64_t texture_id = renderer->texture_id();
  // A new id yields an empty slot here. If the id is still occupied, the previous renderer is
  // disposed before the assignment destroys it.
  auto& slot = (*renderers_)[texture_id];
  if (slot) slot->Dispose();
  slot = std::move(renderer);
  std::printf("CreateVideoRendererTexture %" PRId64 "\n", texture_id);
  result.Success(toolkit::EncodableValue(texture_id));
}

ZEVOPlayerRenderer* VideoRendererRegistry::Find(int64_t texture_id) const {
  const auto it = renderers_->find(texture_id);
  // Ownership stays with the map, so the pointer is valid only until that renderer is disposed or
  // replaced.
  return it == renderers_->end() ? nullptr : it->second.get();
}

void VideoRendererRegistry::VideoRendererDispose(int64_t texture_id, toolkit::MethodResult& result) {
  const auto it = renderers_->find(texture_id);
  if (it == renderers_->end()) {
    result.Error("VideoRendererDisposeFailed", "VideoRendererDispose() texture not found!");
    return;
  }
  it->second->Dispose();
  renderers_->erase(it);
  result.Success();
}

}  // namespace zevo_player_plugin
