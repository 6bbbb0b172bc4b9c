// The reference-counted handle shape shared by a recorded-stream engine and each
// of its stream queues: refs keep the record, users keep what it points to.
#pragma once

#include <atomic>
#include <cstdint>

struct HlsHandle {
    using FreeFn = void (*)(void* target);

    std::atomic<int32_t> refs{1};
    std::atomic<int32_t> users{1};
    std::atomic<int64_t> closed{0};
    std::atomic<void*> target{nullptr};
    FreeFn free = nullptr;
};

namespace vel::hls {

HlsHandle* makeHandle(void* target, HlsHandle::FreeFn free, int32_t refs);

// A call's user: false (and nothing held) when the handle is closed or its target gone.
void* enter(HlsHandle* handle);
// Gives a user back; the last one frees the target.
void leave(HlsHandle* handle);
void addRef(HlsHandle* handle);
// The last ref frees the record.
void dropRef(HlsHandle* handle);
// Ends the open state once (no new call enters), then drops the caller's ref.
void closeHandle(HlsHandle* handle);

// Holds one user (and the record, against a close that runs meanwhile) for a call.
class HandleUser {
public:
    explicit HandleUser(HlsHandle* handle) : handle_(handle)
    {
        if (!handle_)
            return;
        addRef(handle_);
        target_ = enter(handle_);
    }
    ~HandleUser()
    {
        if (!handle_)
            return;
        if (target_)
            leave(handle_);
        dropRef(handle_);
    }
    HandleUser(const HandleUser&) = delete;
    HandleUser& operator=(const HandleUser&) = delete;

    template <typename T>
    T* get() const
    {
        return static_cast<T*>(target_);
    }
    explicit operator bool() const { return target_ != nullptr; }

private:
    HlsHandle* handle_;
    void* target_ = nullptr;
};

}  // namespace vel::hls
