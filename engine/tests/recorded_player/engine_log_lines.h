// Test helper: the engine's log lines (level 2 and up), taken through the exports
// and counted by the text they contain.
#pragma once

#include "velplayer_api.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace vel::test {

class EngineLogLines {
public:
    static void install()
    {
        ZU_ROVAR_Velplayer_setLog(1, 2);
        ZU_ROVAR_Velplayer_setLogCallBack(&collect);
    }
    static void uninstall() { ZU_ROVAR_Velplayer_setLogCallBack(nullptr); }
    static void clear()
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }
    static int count(const std::string& text)
    {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                              [&](const std::string& line) { return line.find(text) != line.npos; }));
    }

private:
    static void collect(int32_t, const char* text, int64_t)
    {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(text);
    }

    static inline std::mutex mutex_;
    static inline std::vector<std::string> lines_;
};

}  // namespace vel::test
