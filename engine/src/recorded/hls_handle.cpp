// Reference-counted handles.
#include "recorded/hls_handle.h"

#include <new>

namespace vel::hls {

// Counts refs for the record and users for the target behind it. The open state is itself one
// user, so the target is freed once the handle is closed and the last call inside has left.
// Callers of enter need a ref that keeps the record meanwhile.
HlsHandle* makeHandle(void* target, HlsHandle::FreeFn free, int32_t refs)
{
    auto* handle = new (std::nothrow) HlsHandle();
    if (!handle)
        return nullptr;
    handle->target.store(target, std::memory_order_release);
    handle->free = free;
    handle->refs.store(refs, std::memory_order_release);
    return handle;
}

void* enter(HlsHandle* handle)
{
    // Counted before closed is read, so a close that comes in between finds this user and leaves
    // the target alone.
    handle->users.fetch_add(1, std::memory_order_acq_rel);
    void* target = handle->target.load(std::memory_order_acquire);
    if (handle->closed.load(std::memory_order_acquire) != 0 || !target) {
        leave(handle);
        return nullptr;
    }
    return target;
}

void leave(HlsHandle* handle)
{
    if (handle->users.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // A late enter on a closed handle takes users from 0 to 1 and back to 0; the exchange then
    // yields null, so free runs once.
    if (void* target = handle->target.exchange(nullptr, std::memory_order_acq_rel))
        handle->free(target);
}

void addRef(HlsHandle* handle)
{
    handle->refs.fetch_add(1, std::memory_order_acq_rel);
}

void dropRef(HlsHandle* handle)
{
    if (handle->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // A record that was never closed still holds its open state's user.
    if (handle->closed.exchange(1, std::memory_order_acq_rel) == 0)
        leave(handle);
    delete handle;
}

void closeHandle(HlsHandle* handle)
{
    handle->users.fetch_add(1, std::memory_order_acq_rel);
    const bool first = handle->closed.exchange(1, std::memory_order_acq_rel) == 0;
    if (first)
        handle->users.fetch_sub(1, std::memory_order_acq_rel);
    leave(handle);
    dropRef(handle);
}

}  // namespace vel::hls
