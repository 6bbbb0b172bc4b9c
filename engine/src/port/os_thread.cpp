// Native threads with a stack size.
#include "port/os_thread.h"

#include <chrono>
#include <thread>
#include <unistd.h>
#include <sys/syscall.h>

namespace vel {

// Runs a function on a pthread: start keeps the body in the object and passes the object's own
// address to entry, so the object has to outlive the thread. The destructor joins for that reason.
OsThread::~OsThread()
{
    join();
}

bool OsThread::start(int32_t stackSize, std::function<void()> body)
{
    if (started_)
        return false;
    body_ = std::move(body);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize > 0) {
        // A stack below the platform minimum is raised to it rather than refused.
        size_t size = static_cast<size_t>(stackSize);
        if (size < static_cast<size_t>(PTHREAD_STACK_MIN))
            size = PTHREAD_STACK_MIN;
        pthread_attr_setstacksize(&attr, size);
    }
    const int rc = pthread_create(&thread_, &attr, &OsThread::entry, this);
    pthread_attr_destroy(&attr);
    // Stays true after the body has returned, until join clears it, so running() says that a join
    // is still due. A second start is refused for as long.
    started_.store(rc == 0, std::memory_order_release);
    return rc == 0;
}

void OsThread::join()
{
    if (!started_)
        return;
    pthread_join(thread_, nullptr);
    started_.store(false, std::memory_order_release);
}

void* OsThread::entry(void* self)
{
    static_cast<OsThread*>(self)->body_();
    return nullptr;
}

uint32_t OsThread::currentId()
{
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}

void sleepMs(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace vel
