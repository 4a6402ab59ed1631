#include "Mappings.h"

#include "GrowableArray.h"

#include <algorithm>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

// On Linux a large block is an anonymous private mapping. It grows with
// mremap(), which moves pages instead of copying bytes, so that a store of
// hundreds of megabytes never holds an old and a new copy at once, and
// freeing it gives its memory back to the system at once. Its pages are
// faulted in ahead of use with madvise(MADV_POPULATE_WRITE).
namespace MemoryBlock {

std::size_t Mapping::PageSize() {
    static const auto Size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return Size;
}

void* Mapping::Map(std::size_t Bytes) {
    void* Block =
        ::mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Block == MAP_FAILED)
        throw std::bad_alloc();
    return Block;
}

void* Mapping::Remap(void* Block, std::size_t OldBytes, std::size_t NewBytes) {
    void* Resized = ::mremap(Block, OldBytes, NewBytes, MREMAP_MAYMOVE);
    if (Resized == MAP_FAILED)
        throw std::bad_alloc();
    return Resized;
}

void Mapping::Unmap(void* Block, std::size_t Bytes) noexcept {
    ::munmap(Block, Bytes);
}

std::size_t Prepare(void* Block, std::size_t Bytes, std::size_t Ready,
                    std::size_t Needed) noexcept {
    if (Bytes < LargeBlock)
        return Bytes;
    Ready = std::min(Ready, Bytes);
    if (Needed <= Ready)
        return Ready;
    // Where the kernel cannot fault in ahead, each page faults in when used.
    const std::size_t From = Ready / Mapping::PageSize() * Mapping::PageSize();
    const std::size_t To = std::min(Bytes, RoundUp(Needed + PrepareAhead));
    ::madvise(static_cast<char*>(Block) + From, To - From, MADV_POPULATE_WRITE);
    return To;
}

} // namespace MemoryBlock
