// Message recorder.
#include "message_recorder.h"

#include <algorithm>
#include <string>

namespace vel::test {

// Collects player messages under a mutex and lets a test block until enough of them have come.
// callback() finds the recorder through the user value, appends the message and wakes the waiters;
// both public waits pass a counting function to waitUntil. As user is a raw pointer, the recorder
// must outlive the last callback. Messages are never removed, so a wait also counts those that
// came before it.
void MessageRecorder::callback(int64_t, int64_t code, int64_t a1, int64_t a2, int64_t user)
{
    auto* self = reinterpret_cast<MessageRecorder*>(user);
    {
        std::lock_guard lock(self->mutex_);
        self->messages_.push_back({code, a1, a2});
    }
    self->arrived_.notify_all();
}

testing::AssertionResult MessageRecorder::waitFor(int64_t code, int count, std::chrono::seconds limit)
{
    return waitUntil(
        [code](const std::vector<Message>& messages) {
            return std::count_if(messages.begin(), messages.end(), [&](const Message& m) { return m.code == code; });
        },
        count, limit, "message " + std::to_string(code));
}

testing::AssertionResult MessageRecorder::waitForAfter(int64_t code, int64_t after, std::chrono::seconds limit)
{
    return waitUntil(
        [code, after](const std::vector<Message>& messages) {
            // Without an `after` message yet, the search gives the end and the count is 0. For
            // codes 7, 5, 7 and after = 5, only the second 7 counts.
            const auto first = std::find_if(messages.begin(), messages.end(),
                                            [&](const Message& m) { return m.code == after; });
            return std::count_if(first, messages.end(), [&](const Message& m) { return m.code == code; });
        },
        1, limit, "message " + std::to_string(code) + " after " + std::to_string(after));
}

testing::AssertionResult MessageRecorder::waitUntil(const std::function<int64_t(const std::vector<Message>&)>& count,
                                                    int64_t wanted, std::chrono::seconds limit,
                                                    const std::string& what)
{
    std::unique_lock lock(mutex_);
    // The condition is checked under the lock, before waiting, at each wake-up and once more at
    // the limit.
    if (arrived_.wait_for(lock, limit, [&] { return count(messages_) >= wanted; }))
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << what << " arrived " << count(messages_) << " of " << wanted << " times within " << limit.count()
            << " s; received:";
    for (const Message& m : messages_)
        failure << ' ' << m.code;
    return failure;
}

std::vector<MessageRecorder::Message> MessageRecorder::messages()
{
    std::lock_guard lock(mutex_);
    // The copy lets the caller read the list while more messages arrive.
    return messages_;
}

std::vector<int64_t> MessageRecorder::codes(const std::vector<int64_t>& only)
{
    std::lock_guard lock(mutex_);
    std::vector<int64_t> result;
    for (const Message& m : messages_)
        if (std::find(only.begin(), only.end(), m.code) != only.end())
            result.push_back(m.code);
    return result;
}

}  // namespace vel::test
