// Private scratch folders for tests and launched servers.
#include "kelvo_testing/temporary_directory.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kelvo::testing {

// Creates a uniquely named folder under the system's temporary path and deletes it with its
// contents when the object ends.
TemporaryDirectory::TemporaryDirectory(std::string_view namePrefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(namePrefix) + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
  }
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing from the destructor.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace kelvo::testing
