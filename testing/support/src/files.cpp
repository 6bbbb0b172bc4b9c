// Whole-file reads and writes for tests.
#include "kelvo_testing/files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kelvo::testing {

// A file that cannot be opened gives an empty string, so callers cannot tell it from an empty
// file.
std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const std::filesystem::path& file, std::string_view content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Flushing here brings buffered write errors to light; the stream's destructor would drop them
  // silently.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace kelvo::testing
