// Makes a folder of generated files once and keeps it in the build tree, so
// that every test process after the first one finds it ready.
//
//   auto dir = cachedDirectory(cacheRoot, "certs-v1", [](const std::filesystem::path& work) {
//     ... write files into `work` ...
//   });
//
// Safe when several processes (ctest -j) or threads ask for the same key at
// once: the first one takes an exclusive flock on "<key>.lock", fills a fresh
// temporary folder and renames it to "<cacheRoot>/<key>" in one step; the
// others wait on the lock and then find the finished folder. A maker that
// throws leaves nothing behind, and the exception reaches the caller.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace kelvo::testing {

using DirectoryMaker = std::function<void(const std::filesystem::path& workDirectory)>;

// The key names one folder directly below the cache root; keep it to letters,
// digits, '-', '_' and '.'.
std::filesystem::path cachedDirectory(const std::filesystem::path& cacheRoot, const std::string& key,
                                      const DirectoryMaker& make);

// Where this build keeps its generated fixtures and certificates.
std::filesystem::path defaultCacheRoot();

}  // namespace kelvo::testing
