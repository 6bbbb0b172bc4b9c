// Registered pixel-buffer textures: copies guarded against unregistering, and
// frame-available notifications coalesced per texture onto the platform thread.
#include "toolkit/texture_store.h"

#include <map>
#include <mutex>
#include <vector>

namespace toolkit {
namespace {

// Keeps textures and frame subscribers in a shared State with two levels of locking. The store's
// mutex guards the maps and is held briefly, while an entry's copy_mutex is held for as long as a
// frame is being copied. CopyFrame finds the entry under the first and copies under the second;
// the shared pointer keeps the entry alive if it leaves the map in between, and the unregistered
// flag reveals that. Marking a frame posts a Notify task, which calls the texture's subscribers
// with neither lock held.
struct Entry {
  explicit Entry(PixelBufferTexture texture_in) : texture(std::move(texture_in)) {}

  const PixelBufferTexture texture;
  // Held for a whole copy, so that unregistering waits for it.
  std::mutex copy_mutex;
  bool unregistered = false;    // guarded by copy_mutex
  bool notify_pending = false;  // guarded by the store's mutex
};

using FrameCallback = std::shared_ptr<std::function<void()>>;

}  // namespace

class TextureStore::State : public std::enable_shared_from_this<State> {
 public:
  explicit State(TaskRunner& runner) : runner_(runner) {}

  void Close() {
    // Both maps are declared before the lock, so textures and callbacks are destroyed after it is
    // released and their captures may call the store.
    std::map<int64_t, std::shared_ptr<Entry>> entries;
    std::map<uint64_t, std::pair<int64_t, FrameCallback>> subscribers;
    std::lock_guard lock(mutex_);
    closed_ = true;
    entries.swap(entries_);
    subscribers.swap(subscribers_);
  }

  int64_t Register(PixelBufferTexture texture) {
    auto entry = std::make_shared<Entry>(std::move(texture));
    std::lock_guard lock(mutex_);
    const int64_t id = next_id_++;
    // After Close the caller still gets a fresh id, but nothing is stored under it, so later calls
    // with that id return false.
    if (!closed_) entries_.emplace(id, std::move(entry));
    return id;
  }

  bool Mark(int64_t id) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return false;
    // Three marks before the task runs give one Notify, not three. The task holds a weak pointer,
    // so a queued notification does not keep a closed store alive. PostTask runs under the lock
    // and must not execute the task inline, since Notify takes the same mutex.
    if (!it->second->notify_pending) {
      it->second->notify_pending = true;
      runner_.PostTask([weak = weak_from_this(), id] {
        if (auto state = weak.lock()) state->Notify(id);
      });
    }
    return true;
  }

  bool Unregister(int64_t id) {
    std::shared_ptr<Entry> entry;
    {
      std::lock_guard lock(mutex_);
      auto it = entries_.find(id);
      if (it == entries_.end()) return false;
      entry = std::move(it->second);
      entries_.erase(it);
    }
    // Waits for a running copy, with the store's mutex already released so that other textures are
    // not held up. Once this returns, no copy of the texture runs or starts. It must not be called
    // from inside CopyFrame's consume for the same texture, which already holds this mutex.
    std::lock_guard copy_lock(entry->copy_mutex);
    entry->unregistered = true;
    return true;
  }

  std::shared_ptr<Entry> Find(int64_t id) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second;
  }

  // The id is not checked, so a subscriber may come before its texture; it is simply not called
  // until such a texture is marked.
  uint64_t Subscribe(int64_t id, std::function<void()> on_frame) {
    std::lock_guard lock(mutex_);
    const uint64_t key = next_subscriber_++;
    subscribers_.emplace(key, std::make_pair(id, std::make_shared<std::function<void()>>(std::move(on_frame))));
    return key;
  }

  void Unsubscribe(uint64_t key) {
    FrameCallback dropped;  // destroyed outside the lock
    std::lock_guard lock(mutex_);
    if (auto it = subscribers_.find(key); it != subscribers_.end()) {
      dropped = std::move(it->second.second);
      subscribers_.erase(it);
    }
  }

 private:
  // Platform thread. A subscriber removed by an earlier callback of the same
  // round is not called.
  void Notify(int64_t id) {
    std::vector<uint64_t> keys;
    {
      std::lock_guard lock(mutex_);
      auto it = entries_.find(id);
      if (it == entries_.end()) return;
      // Cleared before the callbacks run, so a frame marked during this round posts another one
      // instead of being lost.
      it->second->notify_pending = false;
      // Keys are collected rather than iterators, because callbacks may add or remove subscribers.
      // One added during the round waits for the next.
      for (const auto& [key, subscriber] : subscribers_) {
        if (subscriber.first == id) keys.push_back(key);
      }
    }
    for (uint64_t key : keys) {
      FrameCallback callback;
      {
        std::lock_guard lock(mutex_);
        auto it = subscribers_.find(key);
        if (it == subscribers_.end()) continue;
        // The shared pointer keeps the function alive while it runs, even if it unsubscribes
        // itself.
        callback = it->second.second;
      }
      (*callback)();
    }
  }

  TaskRunner& runner_;
  std::mutex mutex_;
  bool closed_ = false;
  int64_t next_id_ = 1;
  uint64_t next_subscriber_ = 1;
  std::map<int64_t, std::shared_ptr<Entry>> entries_;
  std::map<uint64_t, std::pair<int64_t, FrameCallback>> subscribers_;
};

// The state is held weakly, so a Subscription may outlive the store; its destructor then does
// nothing.
struct TextureStore::Subscription::Link {
  std::weak_ptr<State> state;
  uint64_t key = 0;
};

TextureStore::Subscription::Subscription() = default;

TextureStore::Subscription::~Subscription() {
  if (!link_) return;
  if (auto state = link_->state.lock()) state->Unsubscribe(link_->key);
}

TextureStore::Subscription::Subscription(Subscription&& other) noexcept = default;

TextureStore::Subscription& TextureStore::Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    // Takes over the current link, so the old subscription ends when this block does. Without the
    // self-check, assigning an object to itself would unsubscribe it.
    Subscription dropped(std::move(*this));
    link_ = std::move(other.link_);
  }
  return *this;
}

TextureStore::TextureStore(TaskRunner& runner) : state_(std::make_shared<State>(runner)) {}

TextureStore::~TextureStore() { state_->Close(); }

int64_t TextureStore::RegisterTexture(PixelBufferTexture texture) { return state_->Register(std::move(texture)); }

bool TextureStore::MarkTextureFrameAvailable(int64_t texture_id) { return state_->Mark(texture_id); }

bool TextureStore::UnregisterTexture(int64_t texture_id) { return state_->Unregister(texture_id); }

bool TextureStore::CopyFrame(int64_t texture_id, size_t width, size_t height,
                             const std::function<void(const PixelBuffer& frame)>& consume) {
  const auto entry = state_->Find(texture_id);
  if (!entry) return false;
  std::lock_guard copy_lock(entry->copy_mutex);
  // The texture may have been unregistered between Find and taking the lock.
  if (entry->unregistered) return false;
  const PixelBuffer* frame = entry->texture.CopyPixelBuffer(width, height);
  if (!frame) return false;
  // A frame without a buffer or with a zero dimension counts as no frame, yet its release callback
  // still has to run. consume must finish with the pixels before it returns, because they are
  // released right after.
  const bool has_pixels = frame->buffer && frame->width > 0 && frame->height > 0;
  if (has_pixels) consume(*frame);
  if (frame->release_callback) frame->release_callback(frame->release_context);
  return has_pixels;
}

TextureStore::Subscription TextureStore::SubscribeFrameAvailable(int64_t texture_id, std::function<void()> on_frame) {
  Subscription subscription;
  subscription.link_ = std::make_unique<Subscription::Link>(
      Subscription::Link{state_, state_->Subscribe(texture_id, std::move(on_frame))});
  return subscription;
}

}  // namespace toolkit
