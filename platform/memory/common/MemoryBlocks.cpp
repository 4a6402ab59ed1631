#include "GrowableArray.h"

#include "Mappings.h"
#include "MemoryBudget.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Small blocks come from the C library; large ones are mappings of their own
// (Mappings.h), resized by the system without a copy where it can.
namespace MemoryBlock {

namespace {

bool IsMapping(std::size_t Bytes) {
    return Bytes >= LargeBlock;
}

} // namespace

std::size_t RoundUp(std::size_t Bytes) {
    if (!IsMapping(Bytes))
        return Bytes;
    const std::size_t Page = Mapping::PageSize();
    return (Bytes + Page - 1) / Page * Page;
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
    if (IsMapping(OldBytes) && IsMapping(NewBytes))
        if (void* Resized = Mapping::Remap(Block, OldBytes, NewBytes))
            return Resized;
    // Between a small block and a mapping, or where the system cannot resize
    // the mapping: one copy.
    void* Moved = IsMapping(NewBytes) ? Mapping::Map(NewBytes) : std::malloc(NewBytes);
    if (!Moved)
        throw std::bad_alloc();
    if (Block)
        std::memcpy(Moved, Block, std::min(OldBytes, NewBytes));
    Free(Block, OldBytes);
    return Moved;
}

void Free(void* Block, std::size_t Bytes) noexcept {
    if (!Block)
        return;
    if (IsMapping(Bytes))
        Mapping::Unmap(Block, Bytes);
    else
        std::free(Block);
}

} // namespace MemoryBlock
