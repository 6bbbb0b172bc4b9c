// Frames into textures: the three frame callbacks, a stream's renderer made on
// its first frame, the screen and window thumbnails, and dropping renderers.
#include <cstdio>

#include "session_info.h"
#include "vantro_interactive_plugin.h"

namespace zevo_interact_plugin {
namespace {

// The events that report a new stream's texture.
constexpr int32_t kStartRenderVideoFrame = 2;
constexpr int32_t kStartRenderExtraStream = 18;

std::string Text(const char* text) { return text == nullptr ? std::string() : std::string(text); }

}  // namespace

bool VantroInteractivePlugin::OnLocalVideoFrame(const char* /*uid*/, const char* /*stream_name*/,
                                                const ZEVO::INTERACT::VideoFrameInfo& frame) {
  std::string uid;
  std::string stream_name;
  {
    std::lock_guard lock(mutex_);
    const SessionInfo& session = SessionInfo::Shared();
    uid = session.user_id;
    stream_name = session.local_stream_name;
  }
  RenderVideoFrame(uid, stream_name, kStartRenderVideoFrame, frame);
  return true;
}

bool VantroInteractivePlugin::OnScreenCaptureVideoFrame(const char* uid, const char* stream_name,
                                                        const ZEVO::INTERACT::VideoFrameInfo& frame) {
  RenderVideoFrame(Text(uid), Text(stream_name), kStartRenderExtraStream, frame);
  return true;
}

bool VantroInteractivePlugin::OnRemoteVideoFrame(const char* uid, const char* stream_name,
                                                 const ZEVO::INTERACT::VideoFrameInfo& frame) {
  RenderVideoFrame(Text(uid), Text(stream_name), kStartRenderVideoFrame, frame);
  return true;
}

void VantroInteractivePlugin::RenderVideoFrame(const std::string& uid, const std::string& stream_name,
                                               int32_t event_type, const ZEVO::INTERACT::VideoFrameInfo& frame) {
  if (!ZEVOInteractRenderer::AcceptsSize(frame.width, frame.height)) {
    std::printf("[Plugin] a frame of %dx%d is refused\n", frame.width, frame.height);
    return;
  }
  std::shared_ptr<ZEVOInteractRenderer> renderer;
  {
    // Under the lock, so that two first frames of one stream make one
    // renderer, and so that a stream removed or a capture stopped between the
    // check and the creation cannot get a renderer (and its event) back.
    std::lock_guard lock(mutex_);
    const bool wanted = event_type == kStartRenderExtraStream ? capture_active_
                                                              : !removed_streams_.Contains(stream_name, uid);
    if (!wanted) return;
    std::shared_ptr<ZEVOInteractRenderer>& entry = video_renderers_[stream_name];
    if (!entry) {
      entry = std::make_shared<ZEVOInteractRenderer>(registrar_->texture_registrar());
      listener_.Send(event_type, toolkit::EncodableMap{{"textureId", entry->texture_id()},
                                                       {"streamName", stream_name},
                                                       {"width", frame.width},
                                                       {"height", frame.height},
                                                       {"uid", uid}});
    }
    renderer = entry;
  }
  // Outside the plug-in's lock: a renderer dropped meanwhile stays alive until
  // this copy is done, and its texture no longer takes the mark.
  renderer->Update(frame);
}

int64_t VantroInteractivePlugin::UpdateThumbnail(RendererMap& thumbnails, int64_t source_id,
                                                 const ZEVO::INTERACT::VideoFrameInfo& frame) {
  std::lock_guard lock(mutex_);
  std::shared_ptr<ZEVOInteractRenderer>& entry = thumbnails[std::to_string(source_id)];
  if (!entry) entry = std::make_shared<ZEVOInteractRenderer>(registrar_->texture_registrar());
  entry->Update(frame);
  return entry->texture_id();
}

void VantroInteractivePlugin::DropRenderer(RendererMap& renderers, const std::string& key,
                                           const std::function<void()>& under_lock) {
  std::shared_ptr<ZEVOInteractRenderer> renderer;
  {
    std::lock_guard lock(mutex_);
    if (under_lock) under_lock();
    const auto it = renderers.find(key);
    if (it == renderers.end()) return;
    renderer = std::move(it->second);
    renderers.erase(it);
  }
  renderer->UnregisterTexture();
}

void VantroInteractivePlugin::SetUpStream(const std::string& stream_name, const std::function<void()>& under_lock) {
  DropRenderer(video_renderers_, stream_name, [this, &stream_name, &under_lock] {
    removed_streams_.Forget(stream_name);
    if (under_lock) under_lock();
  });
}

void VantroInteractivePlugin::DropAllRenderers(RendererMap& renderers) {
  RendererMap dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(renderers);
  }
  for (auto& [key, renderer] : dropped) renderer->UnregisterTexture();
}

}  // namespace zevo_interact_plugin
