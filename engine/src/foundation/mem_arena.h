// Fixed-size memory arena carved into best-fit blocks; bookkeeping lives inside the block as offsets.
#pragma once

#include <cstdint>

namespace vel {

class MemArena {
public:
    MemArena() = default;
    MemArena(const MemArena&) = delete;
    MemArena& operator=(const MemArena&) = delete;
    ~MemArena() { release(); }

    // False when an arena already exists, size is 48 or less, or memory is short.
    bool create(int64_t size);
    // Null when no arena exists or no free block fits.
    void* alloc(int64_t n);
    // Ignores null, foreign and already freed pointers.
    void free(void* p);
    void release();

    bool exists() const { return base_ != nullptr; }
    int64_t size() const { return size_; }

    static constexpr int64_t kHeaderSize = 24;

private:
    // Words of the arena header at offset 0.
    enum HeaderWord : int64_t { kTotalWord = 0, kFirstUsedWord = 1, kFirstFreeWord = 2 };

    int64_t word(int64_t offset, int64_t index) const;
    void setWord(int64_t offset, int64_t index, int64_t value);
    int64_t blockSize(int64_t offset) const;
    void unlink(int64_t headWord, int64_t offset);
    void insertSorted(int64_t headWord, int64_t offset);
    bool pointsBack(int64_t offset) const;

    uint8_t* base_ = nullptr;
    int64_t size_ = 0;
};

}  // namespace vel
