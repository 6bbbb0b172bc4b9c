// Worker thread base.
#include "foundation/comn_thread.h"

namespace comn {

Thread::~Thread()
{
    // A derived owner must have stopped its worker: by now run() is gone.
    thread_.join();
}

bool Thread::start()
{
    if (thread_.running())
        return false;
    stopFlag_.exchange(0, std::memory_order_acq_rel);
    exitCode_ = 0;
    return thread_.start(stackSize_, [this] { entry(); });
}

void Thread::stop()
{
    requestStop();
    wake();
    thread_.join();
    threadId_.store(0, std::memory_order_release);
}

void Thread::entry()
{
    threadId_.store(vel::OsThread::currentId(), std::memory_order_release);
    if (stopRequested())
        return;
    int code = 1;
    if (init())
        code = run();
    uninit();
    exitCode_ = code;
}

}  // namespace comn
