// Input deadlines.
#include "ffmpeg/input_deadline.h"

#include "port/tick_clock.h"

namespace vel::ffx {
namespace {

constexpr uint32_t kIdleLimitMs = 10000;
std::atomic<uint32_t> gIdleLimitForTesting{0};

}  // namespace

uint32_t idleLimitMs()
{
    const uint32_t shortened = gIdleLimitForTesting.load(std::memory_order_acquire);
    return shortened != 0 ? shortened : kIdleLimitMs;
}

uint32_t openAttemptLimitMs()
{
    return 2 * idleLimitMs();
}

uint32_t openDeadlineMs()
{
    // With the default idle limit this is 3 * 2 * 10000 = 60000 ms.
    return 3 * openAttemptLimitMs();
}

void setIdleLimitForTesting(uint32_t ms)
{
    gIdleLimitForTesting.store(ms, std::memory_order_release);
}

void InputDeadline::start(uint32_t limitMs, uint32_t graceMs)
{
    const uint32_t base = tickMs() + graceMs;
    step_.store((uint64_t{base} << 32) | limitMs, std::memory_order_release);
    // Armed last, so a callback that sees a cleared deadline armed again also sees this step, not
    // the one before it.
    armed_.store(true, std::memory_order_release);
}

bool InputDeadline::passed() const
{
    if (!armed_.load(std::memory_order_acquire))
        return false;
    const uint64_t step = step_.load(std::memory_order_acquire);
    // The 32-bit sum may wrap: base 4294967000 with limit 1000 ends at tick 704.
    return tickReached(tickMs(), static_cast<uint32_t>(step >> 32) + static_cast<uint32_t>(step));
}

// Does not look at armed_, so it still answers after clear(), counting from the step last started.
bool InputDeadline::passedAfter(uint32_t ms) const
{
    return tickReached(tickMs(), base() + ms);
}

}  // namespace vel::ffx
