#include "Mappings.h"

#include "GrowableArray.h"

#include <algorithm>
#include <new>

#include <windows.h>

// On Windows a large block is a range of address space reserved at once, far
// larger than the block, whose pages are committed as the block grows and
// decommitted as it shrinks: a growing store stays where it is, and never
// holds an old and a new copy at once. Committed pages count against the
// system's commit limit (and a job's memory limit) when they are committed,
// not when they are first touched: a commit that the system cannot back
// fails at once, and then the store raises std::bad_alloc ("Out of memory")
// instead of the process failing later on a page it cannot have.
namespace MemoryBlock {

namespace {

// The address space reserved for a large block: room for any store that the
// memory of a desktop machine can hold, in a 128 TiB user address space.
// Reserving costs no memory; a block that outgrows it moves once.
constexpr std::size_t Reservation = std::size_t{64} << 30;

char* At(void* Block, std::size_t Offset) {
    return static_cast<char*>(Block) + Offset;
}

// Whether the reservation of Block reaches Bytes past its start, so that the
// block can grow to Bytes where it is.
bool ReservedUpTo(void* Block, std::size_t OldBytes, std::size_t Bytes) {
    MEMORY_BASIC_INFORMATION Region;
    if (::VirtualQuery(At(Block, OldBytes), &Region, sizeof Region) != sizeof Region)
        return false;
    return Region.AllocationBase == Block && Region.State == MEM_RESERVE &&
           Region.RegionSize >= Bytes - OldBytes;
}

} // namespace

std::size_t Mapping::PageSize() {
    static const std::size_t Size = [] {
        SYSTEM_INFO Info;
        ::GetSystemInfo(&Info);
        return static_cast<std::size_t>(Info.dwPageSize);
    }();
    return Size;
}

// Commits Bytes at the start of a fresh reservation of at least that size.
void* Mapping::Map(std::size_t Bytes) {
    void* Block = ::VirtualAlloc(nullptr, std::max(Bytes, Reservation), MEM_RESERVE, PAGE_NOACCESS);
    if (!Block)
        Block = ::VirtualAlloc(nullptr, Bytes, MEM_RESERVE, PAGE_NOACCESS);
    if (!Block)
        throw std::bad_alloc();
    if (!::VirtualAlloc(Block, Bytes, MEM_COMMIT, PAGE_READWRITE)) {
        ::VirtualFree(Block, 0, MEM_RELEASE);
        throw std::bad_alloc();
    }
    return Block;
}

// A block shrinks by decommitting its tail, and grows by committing the pages
// after it while its reservation lasts; past the reservation it moves.
void* Mapping::Remap(void* Block, std::size_t OldBytes, std::size_t NewBytes) {
    if (NewBytes <= OldBytes) {
        if (NewBytes < OldBytes)
            ::VirtualFree(At(Block, NewBytes), OldBytes - NewBytes, MEM_DECOMMIT);
        return Block;
    }
    if (!ReservedUpTo(Block, OldBytes, NewBytes))
        return nullptr;
    if (!::VirtualAlloc(At(Block, OldBytes), NewBytes - OldBytes, MEM_COMMIT, PAGE_READWRITE))
        throw std::bad_alloc();
    return Block;
}

void Mapping::Unmap(void* Block, std::size_t) noexcept {
    ::VirtualFree(Block, 0, MEM_RELEASE);
}

// Committed pages are backed from the moment they are committed, so touching
// them cannot fail; the system faults each in, zeroed, on its first touch.
// The whole block counts as ready.
std::size_t Prepare(void*, std::size_t Bytes, std::size_t, std::size_t) noexcept {
    return Bytes;
}

} // namespace MemoryBlock
