// Draws frames into the host's native window with an SDL renderer (render thread only).
#pragma once

#include "velplayer_api.h"

#include <cstdint>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace vel {

struct DisplayRect {
    int32_t x, y, w, h;
};

// The frame fitted into the window with its aspect kept, centred.
DisplayRect letterbox(int32_t windowWidth, int32_t windowHeight, int32_t frameWidth, int32_t frameHeight);

class SdlVideoWindow {
public:
    SdlVideoWindow() = default;
    SdlVideoWindow(const SdlVideoWindow&) = delete;
    SdlVideoWindow& operator=(const SdlVideoWindow&) = delete;
    ~SdlVideoWindow();

    // Wraps the host's window (an X11 window id on Linux, an HWND on Windows).
    bool open(void* nativeWindow);
    void close();
    bool isOpen() const { return renderer_ != nullptr; }
    // Draws a queued frame (packed I420, RGBA or BGRA).
    void draw(const VelVideoFrame& frame);

private:
    bool ensureTexture(const VelVideoFrame& frame);

    bool videoInitialised_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int32_t textureWidth_ = 0;
    int32_t textureHeight_ = 0;
    int32_t textureKind_ = 0;
};

}  // namespace vel
