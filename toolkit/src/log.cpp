// Diagnostic lines of the toolkit itself, on standard error.
#include "log.h"

#include <cstdio>

namespace toolkit {

void LogWarning(std::string_view text) {
  std::fprintf(stderr, "[toolkit] %.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace toolkit
