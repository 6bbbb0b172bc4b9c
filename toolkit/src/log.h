// Diagnostic lines of the toolkit itself, on standard error.
#pragma once

#include <string_view>

namespace toolkit {

void LogWarning(std::string_view text);

}  // namespace toolkit
