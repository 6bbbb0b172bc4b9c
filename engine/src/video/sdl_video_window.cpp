// SDL drawing of the video.
#include "video/sdl_video_window.h"

#include "foundation/engine_log.h"
#include "port/debug_output.h"
#include "video/i420_layout.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace vel {
namespace {

// Puts decoded frames into a window owned by the host, through an SDL renderer. open wraps the
// window and creates the renderer, draw uploads one frame into a streaming texture and presents it
// scaled, and close releases everything, serving both the failure paths of open and the
// destructor. The texture is made on the first draw and rebuilt by ensureTexture when the frame's
// size or kind changes. Until open has succeeded, draw returns without doing anything.
constexpr const char* kTag = "sdl video";

void sdlLogToDebugOutput(void*, int, SDL_LogPriority, const char* message)
{
    char line[512];
    // A message too long for the buffer is cut to fit and still ends with a zero.
    std::snprintf(line, sizeof line, "mysdl msg = %s \n", message);
    debugOutput(line);
}

void logPendingError(const char* step)
{
    const char* error = SDL_GetError();
    if (error && *error) {
        engineLog(3, "%s %s FAILED error %s \n", kTag, step, error);
        // SDL keeps its error text until it is cleared, so without this the next step would report
        // the same failure under its own name.
        SDL_ClearError();
    }
}

}  // namespace

DisplayRect letterbox(int32_t windowWidth, int32_t windowHeight, int32_t frameWidth, int32_t frameHeight)
{
    // Guards the divisions below and gives an empty rectangle for a window or frame without area.
    if (windowWidth <= 0 || windowHeight <= 0 || frameWidth <= 0 || frameHeight <= 0)
        return {0, 0, 0, 0};
    const double aspect = static_cast<double>(frameWidth) / frameHeight;
    int32_t w, h;
    // A window wider than the frame is filled in height, otherwise in width. A 1920x1080 frame in
    // a 1000x1000 window gets w = 1000, h = 562 and y = 219; in a 1000x500 window it gets h = 500,
    // w = 888 and x = 56.
    if (static_cast<double>(windowWidth) / windowHeight >= aspect) {
        h = windowHeight;
        w = static_cast<int32_t>(windowHeight * aspect);
    } else {
        w = windowWidth;
        h = static_cast<int32_t>(windowWidth / aspect);
    }
    return {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

SdlVideoWindow::~SdlVideoWindow()
{
    close();
}

bool SdlVideoWindow::open(void* nativeWindow)
{
    SDL_LogSetOutputFunction(sdlLogToDebugOutput, nullptr);
    SDL_LogSetAllPriority(SDL_LOG_PRIORITY_VERBOSE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        engineLog(4, "%s SDL video init failed: %s\n", kTag, SDL_GetError());
        return false;
    }
    // Set only after the init succeeded, so that close, also when called from the failures below,
    // quits the subsystem exactly once for each init.
    videoInitialised_ = true;
    window_ = SDL_CreateWindowFrom(nativeWindow);
    if (!window_) {
        engineLog(4, "%s SDL_CreateWindowFrom failed: %s\n", kTag, SDL_GetError());
        close();
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_WINDOWS_ENABLE_MESSAGELOOP, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Without flags SDL may pick any driver, software included, so a machine with no accelerated
    // vsync renderer still gets a picture.
    if (!renderer_)
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
        engineLog(4, "%s SDL_CreateRenderer failed: %s\n", kTag, SDL_GetError());
        close();
        return false;
    }
    return true;
}

void SdlVideoWindow::close()
{
    // Children go before their owners: destroying the renderer also frees its textures, so
    // releasing the texture afterwards would touch freed memory.
    if (texture_)
        SDL_DestroyTexture(texture_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_)
        SDL_DestroyWindow(window_);
    // Clearing the pointers makes a second close harmless, which matters because the destructor
    // calls it again.
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    textureWidth_ = textureHeight_ = textureKind_ = 0;
    if (videoInitialised_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoInitialised_ = false;
    }
}

bool SdlVideoWindow::ensureTexture(const VelVideoFrame& frame)
{
    if (texture_ && frame.width == textureWidth_ && frame.height == textureHeight_ && frame.kind == textureKind_)
        return true;
    // If the creation below fails, texture_ is left null, so the next draw tries again even though
    // the remembered size may still match.
    if (texture_)
        SDL_DestroyTexture(texture_);
    Uint32 format = SDL_PIXELFORMAT_IYUV;
    if (frame.kind == VEL_FRAME_RGBA)
        format = SDL_PIXELFORMAT_RGBA32;
    else if (frame.kind == VEL_FRAME_BGRA)
        format = SDL_PIXELFORMAT_BGRA32;
    texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
    if (!texture_)
        return false;
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
    textureWidth_ = frame.width;
    textureHeight_ = frame.height;
    textureKind_ = frame.kind;
    return true;
}

void SdlVideoWindow::draw(const VelVideoFrame& frame)
{
    if (!renderer_ || !frame.planes[0] || frame.width <= 0 || frame.height <= 0)
        return;
    if (!ensureTexture(frame)) {
        engineLog(3, "%s SDL Render error \n", kTag);
        return;
    }
    int windowWidth = 0, windowHeight = 0;
    // Asked for on each draw, so a window resized by the host is followed from the next frame on.
    SDL_GetRendererOutputSize(renderer_, &windowWidth, &windowHeight);
    const DisplayRect target = letterbox(windowWidth, windowHeight, frame.width, frame.height);
    const SDL_Rect source{0, 0, frame.width, frame.height};
    const SDL_Rect destination{target.x, target.y, target.w, target.h};
    SDL_Rect viewport{};
    SDL_RenderGetViewport(renderer_, &viewport);
    engineLog(0, "test %s src[%d,%d,%d,%d] dst[%d,%d,%d,%d] vp[%d,%d,%d,%d] support=%d\n", kTag, source.x, source.y,
              source.w, source.h, destination.x, destination.y, destination.w, destination.h, viewport.x, viewport.y,
              viewport.w, viewport.h, 1);

    int updated;
    if (frame.kind == VEL_FRAME_YUV420) {
        const I420Layout layout = i420Layout(frame.width, frame.height);
        // The three planes lie in one buffer without row padding: a luma row is frame.width bytes,
        // and both chroma planes are found by offset from planes[0].
        updated = SDL_UpdateYUVTexture(texture_, nullptr, frame.planes[0], frame.width, frame.planes[0] + layout.uOffset,
                                       layout.chromaWidth, frame.planes[0] + layout.vOffset, layout.chromaWidth);
    } else {
        // Four bytes per pixel and no padding, so a 1280 pixel wide frame has rows of 5120 bytes.
        updated = SDL_UpdateTexture(texture_, nullptr, frame.planes[0], frame.width * 4);
    }
    if (updated != 0)
        engineLog(3, "%s SDL_UpdateYUVTexture FAILED \n", kTag);
    logPendingError("SDL_UpdateYUVTexture");
    // Paints the bars around the fitted picture, which the copy below does not cover.
    if (SDL_RenderClear(renderer_) != 0)
        engineLog(3, "%s SDL_RenderClear FAILED \n", kTag);
    logPendingError("SDL_RenderClear");
    if (SDL_RenderCopyEx(renderer_, texture_, &source, &destination, 0.0, nullptr, SDL_FLIP_NONE) != 0)
        engineLog(3, "%s SDL_RenderCopyEx FAILED \n", kTag);
    logPendingError("SDL_RenderCopyEx");
    // With the vsync renderer this can wait for the display's refresh and so hold up the calling
    // thread.
    SDL_RenderPresent(renderer_);
    logPendingError("SDL_RenderPresent");
}

}  // namespace vel
