// The registered textures, with the consumer side that views use.
//
//   toolkit::TextureStore store(task_runner);           // the host owns one
//   auto subscription = store.SubscribeFrameAvailable(id, [&] { repaint(); });
//   store.CopyFrame(id, 0, 0, [&](const toolkit::PixelBuffer& frame) { copy frame.buffer; });
//
// Frame-available notifications run on the platform thread (through the task
// runner), coalesced per texture: many marks before the task runs give one call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "toolkit/export.h"
#include "toolkit/task_runner.h"
#include "toolkit/texture_registrar.h"

namespace toolkit {

class TOOLKIT_EXPORT TextureStore final : public TextureRegistrar {
 public:
  // Ends the notification when destroyed; harmless after the store is gone.
  class TOOLKIT_EXPORT Subscription {
   public:
    Subscription();
    ~Subscription();
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;

   private:
    friend class TextureStore;
    struct Link;
    std::unique_ptr<Link> link_;
  };

  // `runner` must outlive the store.
  explicit TextureStore(TaskRunner& runner);
  ~TextureStore() override;
  TextureStore(const TextureStore&) = delete;
  TextureStore& operator=(const TextureStore&) = delete;

  int64_t RegisterTexture(PixelBufferTexture texture) override;
  bool MarkTextureFrameAvailable(int64_t texture_id) override;
  bool UnregisterTexture(int64_t texture_id) override;

  // Calls `consume` with the texture's current frame (pixels valid only during
  // the call) and then releases the frame. False, without calling `consume`,
  // for an unknown id or a texture without a frame.
  bool CopyFrame(int64_t texture_id, size_t width, size_t height,
                 const std::function<void(const PixelBuffer& frame)>& consume);
  [[nodiscard]] Subscription SubscribeFrameAvailable(int64_t texture_id, std::function<void()> on_frame);

  class State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace toolkit
