// Where engine log lines go when the host installed no log callback.
#pragma once

namespace vel {

// Windows sends these lines to the debugger; the Linux build writes them to
// standard error, which is where a developer running the host looks.
void debugOutput(const char* text);

}  // namespace vel
