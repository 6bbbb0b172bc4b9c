// The simulated screen and window capture, its publication, and the source
// lists with their thumbnails.
#include <algorithm>
#include <optional>

#include "interact_simulation.h"
#include "text_fields.h"

namespace ZEVO::INTERACT {
namespace {

constexpr int32_t kThumbnailWidth = 320;
// Stands in when the configured rate is zero or negative.
constexpr int32_t kDefaultCaptureFps = 15;

// One source as the lists hand it out, with the pattern that holds its thumbnail's pixels.
struct ListedSource {
  ScreenCaptureSourceInfo info{};
  // Empty in a list without thumbnails. Otherwise info.thumbnail.data points to pixels held here,
  // so an info must not be used after its ListedSource is gone.
  std::optional<TestPattern> thumbnail;
};

std::vector<ListedSource> ListSources(const std::vector<CaptureSource>& sources, int32_t source_type,
                                      bool with_thumbnails) {
  // Sized up front, so that no element moves once its info points at its pattern's pixels.
  std::vector<ListedSource> listed(sources.size());
  for (size_t i = 0; i < sources.size(); ++i) {
    const CaptureSource& source = sources[i];
    ScreenCaptureSourceInfo& info = listed[i].info;
    info.sourceType = source_type;
    info.id = source.id;
    CopyTextField(info.name, source.name);
    info.thumbnail.format = kVideoFrameFormatRGBA;
    // Without thumbnails the size and data keep the zeros from the initialiser, and just the
    // format is set.
    if (!with_thumbnails) continue;
    // Keeps the source's proportions: 1920x1080 gives 320 * 1080 / 1920 = 180 rows. The inner max
    // avoids a division by zero, the outer one keeps at least one row for a very flat source, such
    // as 5000x10.
    const int32_t height = std::max(1, kThumbnailWidth * source.height / std::max(1, source.width));
    TestPattern& thumbnail = listed[i].thumbnail.emplace(kThumbnailWidth, height, TestPattern::SeedOf(source.name));
    info.thumbnail.width = thumbnail.width();
    info.thumbnail.height = thumbnail.height();
    info.thumbnail.data = thumbnail.Paint(0, std::to_string(source.id));
  }
  return listed;
}

// Puts the infos side by side, as the callbacks take an array. The copies share the pixel
// pointers, so `listed` has to outlive the result when it has thumbnails.
std::vector<ScreenCaptureSourceInfo> Infos(const std::vector<ListedSource>& listed) {
  std::vector<ScreenCaptureSourceInfo> infos;
  infos.reserve(listed.size());
  for (const ListedSource& source : listed) infos.push_back(source.info);
  return infos;
}

}  // namespace

// Gives null for a source type that is neither screen nor window. Callers use the result only
// while they hold the lock.
const CaptureSource* InteractSimulation::FindSourceLocked(int32_t source_type, int64_t source_id) const {
  if (source_type == kStreamSourceScreen) return devices_.FindScreen(source_id);
  if (source_type == kStreamSourceWindow) return devices_.FindWindow(source_id);
  return nullptr;
}

bool InteractSimulation::CaptureSourceMissingLocked(const char* uid, const char* stream_name, int32_t source_type,
                                                    int64_t source_id) {
  if (FindSourceLocked(source_type, source_id) != nullptr) return false;
  // A missing screen is told by the return value alone; a missing window also brings an event, the
  // same one that CloseWindow sends.
  if (source_type == kStreamSourceWindow) {
    PostAnswerLocked(nullptr, [uid = std::string(uid), name = std::string(stream_name)](IZEVOInteractCallback& e) {
      e.OnExtraStreamEvent(uid.c_str(), name.c_str(), kExtraStreamWindowNotExist);
    });
  }
  return true;
}

int32_t InteractSimulation::SetScreenCaptureConfig(int32_t width, int32_t height, int32_t fps) {
  std::lock_guard lock(mutex_);
  // CaptureTick reads this on each run, so a change also reaches a capture under way, from its
  // next tick on. The values are stored unchecked; the tick replaces those that are not positive.
  capture_config_ = CaptureConfig{Size{width, height}, fps};
  return 0;
}

int32_t InteractSimulation::StartScreenCapture(const char* uid, const char* stream_name, int32_t source_type,
                                               int64_t source_id) {
  if (uid == nullptr || stream_name == nullptr) return -2;
  if (source_type != kStreamSourceScreen && source_type != kStreamSourceWindow) return -2;
  std::lock_guard lock(mutex_);
  if (!engine_) return -1;
  // Checked before the capture is touched, so a failed start leaves a running capture as it was.
  if (CaptureSourceMissingLocked(uid, stream_name, source_type, source_id)) return -3;
  Capture& capture = engine_->capture;
  // A new start replaces a running capture entirely, its publication flags included.
  capture = Capture{};
  capture.active = true;
  capture.uid = uid;
  capture.stream_name = stream_name;
  capture.source_type = source_type;
  capture.source_id = source_id;
  // The tick still queued for a replaced capture finds another generation and ends. Without this
  // both chains of ticks would go on and deliver frames at double the rate.
  capture.generation = ++last_stream_generation_;
  const Duration now = scheduler_.Now();
  scheduler_.PostAt(kCaptureThread, now,
                    [this, generation = engine_->generation, capture_generation = capture.generation, now] {
                      CaptureTick(generation, capture_generation, now);
                    });
  return 0;
}

int32_t InteractSimulation::UpdateScreenCaptureSource(const char* uid, const char* stream_name, int32_t source_type,
                                                      int64_t source_id) {
  if (uid == nullptr || stream_name == nullptr) return -2;
  std::lock_guard lock(mutex_);
  if (!engine_ || !engine_->capture.active) return -1;
  // An unknown source type finds no source either, so it ends here with -3 rather than with the -2
  // of StartScreenCapture.
  if (CaptureSourceMissingLocked(uid, stream_name, source_type, source_id)) return -3;
  // The generation and the publication flags stay, so the running chain of ticks goes on and takes
  // its next frame from the new source.
  Capture& capture = engine_->capture;
  capture.uid = uid;
  capture.stream_name = stream_name;
  capture.source_type = source_type;
  capture.source_id = source_id;
  PostAnswerLocked(nullptr, [uid = capture.uid, name = capture.stream_name, source_type](IZEVOInteractCallback& e) {
    e.OnUpdateLocalStreamSuccess(uid.c_str(), name.c_str(), source_type);
  });
  return 0;
}

int32_t InteractSimulation::StopScreenCapture() {
  std::lock_guard lock(mutex_);
  if (!engine_ || !engine_->capture.active) return -1;
  // The queued tick sees an inactive capture and does not post another. The host gets no event
  // from here.
  engine_->capture = Capture{};
  return 0;
}

int32_t InteractSimulation::SetScreenCapturePublish(bool publish) {
  std::lock_guard lock(mutex_);
  if (!engine_ || !engine_->capture.active) return -1;
  Capture& capture = engine_->capture;
  // The request is kept apart from `published`: switching on leaves the decision to
  // MaybePublishCaptureLocked, while switching off clears both at once.
  capture.publish_requested = publish;
  if (publish) {
    MaybePublishCaptureLocked(*engine_);
  } else {
    capture.published = false;
  }
  return 0;
}

void InteractSimulation::CaptureTick(uint64_t engine_generation, uint64_t capture_generation, Duration due) {
  std::optional<PendingFrame> frame;
  {
    std::lock_guard lock(mutex_);
    Engine* engine = CurrentLocked(engine_generation);
    if (engine == nullptr || !engine->capture.active || engine->capture.generation != capture_generation) return;
    Capture& capture = engine->capture;
    const int32_t fps = capture_config_.fps > 0 ? capture_config_.fps : kDefaultCaptureFps;
    // Counted from the time this tick was due, not from when it ran, so a late tick does not by
    // itself shift the rhythm.
    const Duration next = NextDueLocked(due, fps);
    // Posted before the source is looked up, so the ticks go on while a window is closed and
    // frames resume once UpdateScreenCaptureSource names another source.
    scheduler_.PostAt(kCaptureThread, next, [this, engine_generation, capture_generation, next] {
      CaptureTick(engine_generation, capture_generation, next);
    });
    // A closed window delivers nothing until the capture moves elsewhere.
    if (const CaptureSource* source = FindSourceLocked(capture.source_type, capture.source_id)) {
      // Both sides must be positive; a setting of 1280x0 falls back to the source's own size.
      const bool configured = capture_config_.size.width > 0 && capture_config_.size.height > 0;
      const Size size = configured ? capture_config_.size : Size{source->width, source->height};
      frame = TakeFrameLocked(capture, size, *engine, due, capture.uid, capture.stream_name);
    }
  }
  // Delivered after the lock is released, since a frame hook may call back into the library, which
  // takes the same mutex.
  if (frame) DeliverFrame(Simulation::FrameSource::kScreenCapture, std::move(*frame));
}

int32_t InteractSimulation::GetScreenSourceList() {
  std::lock_guard lock(mutex_);
  if (!engine_) return -1;
  // The answer carries its own copy of the list, so it shows the screens as they were at the call,
  // even if they change during the reply delay.
  PostAnswerLocked(nullptr, [screens = devices_.screens()](IZEVOInteractCallback& answer) {
    // Kept in a variable until the callback returns, because the infos point at its pixels.
    const std::vector<ListedSource> listed = ListSources(screens, kStreamSourceScreen, true);
    const std::vector<ScreenCaptureSourceInfo> infos = Infos(listed);
    answer.OnScreenSourceList(infos.data(), static_cast<int32_t>(infos.size()));
  });
  return 0;
}

int32_t InteractSimulation::GetWindowSourceList() {
  std::lock_guard lock(mutex_);
  if (!engine_) return -1;
  PostAnswerLocked(nullptr, [windows = devices_.windows()](IZEVOInteractCallback& answer) {
    // The temporary list may go at once here, as infos without thumbnails hold no pixel pointers.
    const std::vector<ScreenCaptureSourceInfo> names = Infos(ListSources(windows, kStreamSourceWindow, false));
    answer.OnWindowSourceList(names.data(), static_cast<int32_t>(names.size()));
    // The host first gets the names in one call, then one buffer per window in the same order. The
    // pixels last until the loop ends.
    for (const ListedSource& window : ListSources(windows, kStreamSourceWindow, true)) {
      answer.OnWindowSourceBuffer(window.info);
    }
  });
  return 0;
}

bool InteractSimulation::CloseWindow(int64_t window_id) {
  std::lock_guard lock(mutex_);
  if (!devices_.CloseWindow(window_id)) return false;
  // The window is gone from the devices even without an engine; there is just nobody to tell.
  if (!engine_) return true;
  const Capture& capture = engine_->capture;
  // The capture itself stays active, so the host can move it to another source instead of starting
  // again.
  if (capture.active && capture.source_type == kStreamSourceWindow && capture.source_id == window_id) {
    PostAnswerLocked(nullptr, [uid = capture.uid, name = capture.stream_name](IZEVOInteractCallback& answer) {
      answer.OnExtraStreamEvent(uid.c_str(), name.c_str(), kExtraStreamWindowNotExist);
    });
  }
  return true;
}

}  // namespace ZEVO::INTERACT
