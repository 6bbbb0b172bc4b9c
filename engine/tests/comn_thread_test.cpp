// comn::Thread: the start/stop order, exit codes and restarting.
#include "foundation/comn_thread.h"
#include "port/manual_reset_event.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Exercises comn::Thread through a subclass that counts its hooks and sits in run() until a stop
// is requested. The tests start and stop it from their own thread and wait on the started event,
// so they know run() was entered before they go on. The counters are atomic because hooks and
// assertions can run on different threads.
class Worker : public comn::Thread {
public:
    // Stopping in the base destructor would be too late: wakeEvent_ and the overridden hooks are
    // gone by then, while run() could still be using them.
    ~Worker() override { stop(); }

    std::atomic<int> inits{0};
    std::atomic<int> runs{0};
    std::atomic<int> uninits{0};
    std::atomic<int> wakes{0};
    bool initResult = true;
    vel::ManualResetEvent started;

protected:
    bool init() override
    {
        ++inits;
        return initResult;
    }
    void uninit() override { ++uninits; }
    void wake() override
    {
        ++wakes;
        wakeEvent_.set();
    }
    int run() override
    {
        ++runs;
        started.set();
        // The wait is timed, so the flag is looked at again even without a wake.
        while (!stopRequested())
            wakeEvent_.wait(1000);
        // The event stays set after wake(). Without the reset, a restarted run() would spin
        // through waits that return at once.
        wakeEvent_.reset();
        return 7;
    }

private:
    vel::ManualResetEvent wakeEvent_;
};

TEST(ComnThread, RunsUntilStoppedAndReportsRunsCode)
{
    Worker worker;
    worker.setStackSize(256 * 1024);
    ASSERT_TRUE(worker.start());
    EXPECT_FALSE(worker.start());
    ASSERT_TRUE(worker.started.wait(60000));
    EXPECT_NE(worker.threadId(), 0u);
    worker.stop();
    EXPECT_FALSE(worker.isRunning());
    EXPECT_EQ(worker.exitCode(), 7);
    EXPECT_EQ(worker.inits.load(), 1);
    EXPECT_EQ(worker.uninits.load(), 1);
    EXPECT_GE(worker.wakes.load(), 1);
    EXPECT_EQ(worker.threadId(), 0u);

    // A stopped thread object can be started again.
    worker.started.reset();
    ASSERT_TRUE(worker.start());
    ASSERT_TRUE(worker.started.wait(60000));
    worker.stop();
    EXPECT_EQ(worker.runs.load(), 2);
}

TEST(ComnThread, FailedInitSkipsRunAndEndsWithOne)
{
    Worker worker;
    worker.initResult = false;
    ASSERT_TRUE(worker.start());
    worker.stop();
    EXPECT_EQ(worker.runs.load(), 0);
    // Stop may win the race against the thread's first look at its flag; then
    // nothing runs at all and the code stays 0.
    if (worker.inits.load() == 1) {
        EXPECT_EQ(worker.exitCode(), 1);
        EXPECT_EQ(worker.uninits.load(), 1);
    } else {
        EXPECT_EQ(worker.exitCode(), 0);
        EXPECT_EQ(worker.uninits.load(), 0);
    }
}

TEST(ComnThread, StopWithoutStartIsHarmless)
{
    Worker worker;
    worker.stop();
    EXPECT_FALSE(worker.isRunning());
}

}  // namespace
