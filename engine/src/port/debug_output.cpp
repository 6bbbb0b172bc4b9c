// Debugger output on Linux: standard error.
#include "port/debug_output.h"

#include <cstdio>

namespace vel {

void debugOutput(const char* text)
{
    std::fputs(text, stderr);
}

}  // namespace vel
