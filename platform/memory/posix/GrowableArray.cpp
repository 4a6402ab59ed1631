/*
 * Keeps the storage of growing arrays in malloc() blocks below LargeBlock and in anonymous
 * mappings from that size on. No block records its kind: the byte count alone decides, so a caller
 * must pass back the size it last obtained. Resizing consults the memory budget first, then
 * reallocates, remaps or copies across the boundary; preparing pages is a separate step
 * afterwards.
 */
#include "GrowableArray.h"

#include "MemoryBudget.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace MemoryBlock {

namespace {

bool IsMapping(std::size_t Bytes) {
    return Bytes >= LargeBlock;
}

std::size_t PageSize() {
    static const auto Size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return Size;
}

void* Map(std::size_t Bytes) {
    void* Block =
        ::mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Block == MAP_FAILED)
        throw std::bad_alloc();
    return Block;
}

} // namespace

std::size_t RoundUp(std::size_t Bytes) {
    if (!IsMapping(Bytes))
        return Bytes;
    // With 4096-byte pages, 1048577 bytes become 257 pages, 1052672 bytes.
    return (Bytes + PageSize() - 1) / PageSize() * PageSize();
}

void* Resize(void* Block, std::size_t OldBytes, std::size_t NewBytes) {
    if (NewBytes > OldBytes)
        CheckMemoryFor(NewBytes - OldBytes);

    if (!IsMapping(OldBytes) && !IsMapping(NewBytes)) {
        void* Resized = std::realloc(Block, NewBytes);
        if (!Resized)
            throw std::bad_alloc();
        return Resized;
    }
    if (IsMapping(OldBytes) && IsMapping(NewBytes)) {
        // A failed mremap() leaves the old mapping intact, so the caller still owns Block after
        // the exception.
        void* Resized = ::mremap(Block, OldBytes, NewBytes, MREMAP_MAYMOVE);
        if (Resized == MAP_FAILED)
            throw std::bad_alloc();
        return Resized;
    }
    // Between a small block and a mapping: one copy of at most LargeBlock bytes.
    void* Moved = IsMapping(NewBytes) ? Map(NewBytes) : std::malloc(NewBytes);
    if (!Moved)
        throw std::bad_alloc();
    if (Block)
        std::memcpy(Moved, Block, std::min(OldBytes, NewBytes));
    // Freed only once the new block is filled; OldBytes selects munmap() or free().
    Free(Block, OldBytes);
    return Moved;
}

std::size_t Prepare(void* Block, std::size_t Bytes, std::size_t Ready,
                    std::size_t Needed) noexcept {
    if (!IsMapping(Bytes))
        return Bytes;
    // After a shrink, Ready can exceed the block.
    Ready = std::min(Ready, Bytes);
    if (Needed <= Ready)
        return Ready;
    // Where the kernel cannot fault in ahead, each page faults in when used.
    const std::size_t From = Ready / PageSize() * PageSize();
    // With Needed at 1 MiB in an 8 MiB block, this reaches 3 MiB, so later calls up to there
    // return early.
    const std::size_t To = std::min(Bytes, RoundUp(Needed + PrepareAhead));
    ::madvise(static_cast<char*>(Block) + From, To - From, MADV_POPULATE_WRITE);
    return To;
}

void Free(void* Block, std::size_t Bytes) noexcept {
    if (!Block)
        return;
    if (IsMapping(Bytes))
        ::munmap(Block, Bytes);
    else
        std::free(Block);
}

} // namespace MemoryBlock
