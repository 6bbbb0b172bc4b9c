// Message recorder.
#include "message_recorder.h"

#include <algorithm>

namespace vel::test {

void MessageRecorder::callback(int64_t, int64_t code, int64_t a1, int64_t a2, int64_t user)
{
    auto* self = reinterpret_cast<MessageRecorder*>(user);
    {
        std::lock_guard lock(self->mutex_);
        self->messages_.push_back({code, a1, a2});
    }
    self->arrived_.notify_all();
}

void MessageRecorder::waitFor(int64_t code, int count)
{
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] {
        return std::count_if(messages_.begin(), messages_.end(), [&](const Message& m) { return m.code == code; }) >=
               count;
    });
}

std::vector<MessageRecorder::Message> MessageRecorder::messages()
{
    std::lock_guard lock(mutex_);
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
