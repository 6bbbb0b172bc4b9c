// Where the planes of a packed I420 block lie. Odd sizes round the chroma planes up.
#pragma once

#include <cstdint>

namespace vel {

struct I420Layout {
    int64_t lumaBytes;
    int32_t chromaWidth;
    int32_t chromaHeight;
    int64_t chromaBytes;
    int64_t uOffset;
    int64_t vOffset;
    int64_t totalBytes;
};

inline I420Layout i420Layout(int32_t width, int32_t height)
{
    const int64_t luma = int64_t{width} * height;
    const int32_t chromaWidth = (width + 1) / 2;
    const int32_t chromaHeight = (height + 1) / 2;
    const int64_t chroma = int64_t{chromaWidth} * chromaHeight;
    return {luma, chromaWidth, chromaHeight, chroma, luma, luma + chroma, luma + 2 * chroma};
}

}  // namespace vel
