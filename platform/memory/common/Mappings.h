#pragma once

#include <cstddef>

// The large blocks of MemoryBlock (GrowableArray.h) as each system makes
// them: its primitives. MemoryBlocks.cpp sizes, resizes and frees every block
// over them, once for both systems; posix/Mappings.cpp and win32/Mappings.cpp
// say how their system keeps a growing block from being copied.
namespace MemoryBlock::Mapping {

// The size of a page: a mapping is whole pages.
std::size_t PageSize();

// A new mapping of Bytes, readable and writable. Raises std::bad_alloc when
// the memory cannot be had.
void* Map(std::size_t Bytes);

// Gives Block, a mapping of OldBytes, the size NewBytes without copying its
// bytes: the block, moved or not; nullptr where the system cannot, for the
// caller to move the bytes. Raises std::bad_alloc when the memory cannot be
// had, and leaves Block as it was.
void* Remap(void* Block, std::size_t OldBytes, std::size_t NewBytes);

void Unmap(void* Block, std::size_t Bytes) noexcept;

} // namespace MemoryBlock::Mapping
