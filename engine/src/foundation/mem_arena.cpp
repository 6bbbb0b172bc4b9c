// Memory arena: offsets rather than pointers so the bookkeeping is position independent.
#include "foundation/mem_arena.h"

#include "foundation/engine_log.h"

#include <cstdlib>
#include <cstring>

namespace vel {
namespace {

// Block sizes are multiples of 4; the low bit marks a block handed out, so a
// pointer freed twice is recognised even when its old neighbours still point at it.
constexpr int64_t kUsedMark = 1;

// Header words: blocks are 4-byte aligned, so the 64-bit words are read and
// written bytewise rather than through a struct.
enum Word : int64_t { kSizeWord = 0, kPrevWord = 1, kNextWord = 2 };

}  // namespace

int64_t MemArena::word(int64_t offset, int64_t index) const
{
    int64_t value;
    std::memcpy(&value, base_ + offset + index * 8, sizeof value);
    return value;
}

void MemArena::setWord(int64_t offset, int64_t index, int64_t value)
{
    std::memcpy(base_ + offset + index * 8, &value, sizeof value);
}

// The size includes the block's own header. The used mark has to be masked off before any
// arithmetic with it.
int64_t MemArena::blockSize(int64_t offset) const
{
    return word(offset, kSizeWord) & ~kUsedMark;
}

// Lays out the arena header at offset 0 and one free block over the rest. Because offset 0 is
// never a block, 0 serves as the end of both lists. The block size is rounded down to a multiple
// of 4: of 103 bytes, 79 follow the header and 76 are used.
bool MemArena::create(int64_t size)
{
    if (base_ || size <= 2 * kHeaderSize)
        return false;
    base_ = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (!base_) {
        engineLog(3, "%s alloc memory failed return false \n", "[Velplayer]");
        return false;
    }
    size_ = size;
    setWord(0, kTotalWord, size);
    setWord(0, kFirstUsedWord, 0);
    setWord(0, kFirstFreeWord, kHeaderSize);
    setWord(kHeaderSize, kSizeWord, (size - kHeaderSize) & ~int64_t{3});
    setWord(kHeaderSize, kPrevWord, 0);
    setWord(kHeaderSize, kNextWord, 0);
    return true;
}

// A block without a predecessor is the head of its list, so the head word moves on to its
// successor. The caller must name the list the block is really in.
void MemArena::unlink(int64_t headWord, int64_t offset)
{
    const int64_t prev = word(offset, kPrevWord);
    const int64_t next = word(offset, kNextWord);
    if (prev)
        setWord(prev, kNextWord, next);
    else
        setWord(0, headWord, next);
    if (next)
        setWord(next, kPrevWord, prev);
    setWord(offset, kPrevWord, 0);
    setWord(offset, kNextWord, 0);
}

// Keeps the list in ascending offset order by walking it from the head. free() relies on this:
// only the direct list neighbours of a free block can touch it in memory.
void MemArena::insertSorted(int64_t headWord, int64_t offset)
{
    int64_t prev = 0;
    int64_t next = word(0, headWord);
    while (next && next < offset) {
        prev = next;
        next = word(next, kNextWord);
    }
    setWord(offset, kPrevWord, prev);
    setWord(offset, kNextWord, next);
    if (prev)
        setWord(prev, kNextWord, offset);
    else
        setWord(0, headWord, offset);
    if (next)
        setWord(next, kPrevWord, offset);
}

// Takes an exact fit at once, otherwise the smallest free block that is large enough. A request
// for 0 bytes still gets a block of its own, with a non-null pointer.
void* MemArena::alloc(int64_t n)
{
    // The upper limit also keeps the rounding and the added header from overflowing.
    if (!base_ || n < 0 || n > size_)
        return nullptr;
    // A request for 5 bytes is rounded to 8 and needs 32 with the header.
    const int64_t rounded = (n + 3) & ~int64_t{3};
    const int64_t needed = rounded + kHeaderSize;
    int64_t best = 0;
    int64_t bestSize = 0;
    for (int64_t offset = word(0, kFirstFreeWord); offset; offset = word(offset, kNextWord)) {
        const int64_t size = blockSize(offset);
        if (size == needed) {
            best = offset;
            bestSize = size;
            break;
        }
        if (size > needed && (!best || size < bestSize)) {
            best = offset;
            bestSize = size;
        }
    }
    if (!best)
        return nullptr;
    // A remainder of 48 bytes or less is not split off but handed out with the block. For 32
    // needed bytes, a block of 80 goes out whole, while one of 84 leaves a free block of 52.
    if (bestSize > needed + 2 * kHeaderSize) {
        // Split: the tail takes the whole block's place in the free list.
        const int64_t rest = best + needed;
        // The tail lies between the same two neighbours as the whole block did, so the list stays
        // sorted without a new search.
        const int64_t prev = word(best, kPrevWord);
        const int64_t next = word(best, kNextWord);
        setWord(rest, kSizeWord, bestSize - needed);
        setWord(rest, kPrevWord, prev);
        setWord(rest, kNextWord, next);
        if (prev)
            setWord(prev, kNextWord, rest);
        else
            setWord(0, kFirstFreeWord, rest);
        if (next)
            setWord(next, kPrevWord, rest);
        setWord(best, kPrevWord, 0);
        setWord(best, kNextWord, 0);
        bestSize = needed;
    } else {
        unlink(kFirstFreeWord, best);
    }
    setWord(best, kSizeWord, bestSize | kUsedMark);
    insertSorted(kFirstUsedWord, best);
    return base_ + best + kHeaderSize;
}

// Checks that both neighbours in the used list link back to this block. The offsets are
// range-checked before they are followed, as the words may be payload bytes when the pointer did
// not come from alloc().
bool MemArena::pointsBack(int64_t offset) const
{
    const int64_t prev = word(offset, kPrevWord);
    const int64_t next = word(offset, kNextWord);
    if (prev) {
        if (prev < kHeaderSize || prev > size_ - kHeaderSize || word(prev, kNextWord) != offset)
            return false;
    } else if (word(0, kFirstUsedWord) != offset) {
        return false;
    }
    if (next && (next < kHeaderSize || next > size_ - kHeaderSize || word(next, kPrevWord) != offset))
        return false;
    return true;
}

void MemArena::free(void* p)
{
    if (!base_ || !p)
        return;
    const auto* bytes = static_cast<uint8_t*>(p);
    // The lowest payload starts at 48, after the arena header and the first block header.
    if (bytes < base_ + 2 * kHeaderSize || bytes >= base_ + size_)
        return;
    const int64_t offset = (bytes - base_) - kHeaderSize;
    if (offset % 4 != 0)
        return;
    if (!(word(offset, kSizeWord) & kUsedMark) || !pointsBack(offset))
        return;
    // Clearing the mark makes a second free of the same pointer stop at the check above.
    setWord(offset, kSizeWord, blockSize(offset));
    unlink(kFirstUsedWord, offset);
    insertSorted(kFirstFreeWord, offset);
    // The following block is merged first, so that the preceding one then takes in the combined
    // size. With free blocks of 32 before and 40 after a freed block of 32, it grows to 72 and the
    // first one to 104.
    const int64_t next = word(offset, kNextWord);
    if (next && offset + blockSize(offset) == next) {
        setWord(offset, kSizeWord, blockSize(offset) + blockSize(next));
        unlink(kFirstFreeWord, next);
    }
    const int64_t prev = word(offset, kPrevWord);
    if (prev && prev + blockSize(prev) == offset) {
        setWord(prev, kSizeWord, blockSize(prev) + blockSize(offset));
        unlink(kFirstFreeWord, offset);
    }
}

// Every pointer handed out becomes invalid. Calling it again does no harm, and create() can then
// make a new arena.
void MemArena::release()
{
    std::free(base_);
    base_ = nullptr;
    size_ = 0;
}

}  // namespace vel
