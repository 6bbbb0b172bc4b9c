// A growable byte buffer whose start is aligned for SIMD code: swscale picks its
// faster paths (with slightly different rounding) by alignment, so pictures must
// not depend on where the allocator happened to put them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vel {

class AlignedBuffer {
public:
    static constexpr size_t kAlignment = 64;

    // Keeps the content only up to the old size when it has to grow.
    void resize(size_t bytes)
    {
        if (bytes > capacity_) {
            // Readers that work in SIMD-sized steps may look a little past the
            // end: that slack exists and holds zeros.
            const size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment + kAlignment;
            data_.reset(static_cast<uint8_t*>(std::aligned_alloc(kAlignment, rounded)));
            if (data_)
                std::memset(data_.get(), 0, rounded);
            capacity_ = data_ ? rounded : 0;
        }
        size_ = data_ ? bytes : 0;
    }
    uint8_t* data() { return data_.get(); }
    const uint8_t* data() const { return data_.get(); }
    size_t size() const { return size_; }

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> data_;
    size_t capacity_ = 0;
    size_t size_ = 0;
};

}  // namespace vel
