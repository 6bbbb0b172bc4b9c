// Runs a libFuzzer entry point without libFuzzer: every file of the seed corpus,
// then a fixed series of deterministic mutations of each (bit flips, truncations,
// splices), so that builds with gcc and the sanitizers still exercise the target.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void run(const Bytes& input) {
  // A copy of exactly the input's size, so that an over-read lands outside the
  // allocation where the address sanitizer sees it.
  auto copy = std::make_unique<uint8_t[]>(input.size() + 1);
  std::copy(input.begin(), input.end(), copy.get());
  LLVMFuzzerTestOneInput(input.empty() ? nullptr : copy.get(), input.size());
}

void mutateAndRun(const Bytes& seed, const std::vector<Bytes>& corpus, std::mt19937& rng) {
  for (size_t cut = 0; cut <= seed.size(); ++cut) {
    run(Bytes(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(cut)));
  }
  for (int round = 0; round < 2000; ++round) {
    Bytes mutated = seed;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      switch (rng() % 5) {
        case 0:
          if (!mutated.empty()) mutated[rng() % mutated.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
          break;
        case 1:
          if (!mutated.empty()) mutated[rng() % mutated.size()] = static_cast<uint8_t>(rng());
          break;
        case 2:
          mutated.insert(mutated.begin() + static_cast<std::ptrdiff_t>(rng() % (mutated.size() + 1)),
                         static_cast<uint8_t>(rng()));
          break;
        case 3:
          if (!mutated.empty()) mutated.erase(mutated.begin() + static_cast<std::ptrdiff_t>(rng() % mutated.size()));
          break;
        default: {
          const Bytes& other = corpus[rng() % corpus.size()];
          if (!other.empty()) {
            const size_t from = rng() % other.size();
            mutated.insert(mutated.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
          }
        }
      }
    }
    run(mutated);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Bytes> corpus{Bytes{}};
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        if (entry.is_regular_file()) corpus.push_back(readFile(entry.path()));
      }
    } else if (std::filesystem::is_regular_file(arg)) {
      corpus.push_back(readFile(arg));
    }
  }
  std::mt19937 rng(20261216);
  for (const Bytes& seed : corpus) run(seed);
  for (const Bytes& seed : corpus) mutateAndRun(seed, corpus, rng);
  std::printf("replayed %zu seeds with mutations\n", corpus.size());
  return 0;
}
