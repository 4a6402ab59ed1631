#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#ifdef QUELLOR_MEMORY_FAULTS
#include "MemoryFaults.h" // the tests' build of memory only
#endif

// Memory blocks for GrowableArray. A block of LargeBlock bytes or more is a
// mapping of its own, whatever the C library would choose: it grows without
// its bytes being copied where the system can, so that a store of hundreds
// of megabytes never holds an old and a new copy at once; it asks the memory
// budget before it grows; and freeing it gives its memory back to the system
// at once. Smaller blocks come from malloc(). How each system maps and grows
// a block is its own (common/Mappings.h).
namespace MemoryBlock {

constexpr std::size_t LargeBlock = 1 << 20;

// The size that a block of at least Bytes really has: large blocks are
// whole pages.
std::size_t RoundUp(std::size_t Bytes);

// Gives Block, of OldBytes (0 for none), the size NewBytes (a RoundUp
// result), keeping the first bytes of both sizes. Raises std::bad_alloc and
// leaves Block as it was when the memory cannot be had or the budget says no.
void* Resize(void* Block, std::size_t OldBytes, std::size_t NewBytes);

// Faults in the pages of a mapping ahead of use, a few megabytes at a time:
// one call instead of a page fault for each page, while the memory that the
// process holds stays within PrepareAhead of what it uses. Block, of Bytes,
// is ready up to Ready; returns how far it is ready now, at least Needed.
// Small blocks are always ready.
constexpr std::size_t PrepareAhead = 2 << 20;
std::size_t Prepare(void* Block, std::size_t Bytes, std::size_t Ready, std::size_t Needed) noexcept;

void Free(void* Block, std::size_t Bytes) noexcept;

} // namespace MemoryBlock

// A contiguous array of trivially copyable values that grows in place where
// it can, in MemoryBlock's blocks. Its block has room for capacity() values;
// the pages of the next Room() values past size() are ready, so that
// appending them costs no page fault and no check beyond Room().
template <class T> class GrowableArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowableArray() = default;
    GrowableArray(const GrowableArray&) = delete;
    GrowableArray& operator=(const GrowableArray&) = delete;
    GrowableArray(GrowableArray&& Other) noexcept { swap(Other); }
    GrowableArray& operator=(GrowableArray&& Other) noexcept {
        GrowableArray(std::move(Other)).swap(*this);
        return *this;
    }
    ~GrowableArray() { MemoryBlock::Free(data_, bytes_); }

    void swap(GrowableArray& Other) noexcept {
        std::swap(data_, Other.data_);
        std::swap(size_, Other.size_);
        std::swap(bytes_, Other.bytes_);
        std::swap(ready_, Other.ready_);
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return bytes_ / sizeof(T); }
    std::size_t Room() const { return ready_ / sizeof(T) - size_; }
    T& operator[](std::size_t Index) { return data_[Index]; }
    const T& operator[](std::size_t Index) const { return data_[Index]; }

    // Empties the array and gives its memory back.
    void clear() noexcept {
        MemoryBlock::Free(data_, bytes_);
        data_ = nullptr;
        size_ = bytes_ = ready_ = 0;
    }

    // Makes room for at least Capacity values without changing the size;
    // raises std::bad_alloc and changes nothing when it cannot.
    void reserve(std::size_t Capacity) {
        if (Capacity <= capacity())
            return;
        if (Capacity > SIZE_MAX / sizeof(T) - MemoryBlock::LargeBlock)
            throw std::bad_alloc();
        const std::size_t Bytes = MemoryBlock::RoundUp(Capacity * sizeof(T));
        data_ = static_cast<T*>(MemoryBlock::Resize(data_, bytes_, Bytes));
        bytes_ = Bytes;
        ready_ = MemoryBlock::Prepare(data_, bytes_, ready_, 0);
    }

    // Makes Room() at least Count, growing the array by half at least, so
    // that appending one value at a time costs a constant time on average;
    // raises std::bad_alloc and changes nothing when it cannot.
    void MakeRoom(std::size_t Count);

    // Sets the size; values past the old size are left uninitialised.
    void resize_uninitialized(std::size_t Size) {
        if (Size > size_)
            MakeRoom(Size - size_);
        size_ = Size;
    }

    // Gives back the capacity beyond the size, where it can.
    void shrink_to_fit() noexcept {
        if (size_ == 0) {
            clear();
            return;
        }
        const std::size_t Bytes = MemoryBlock::RoundUp(size_ * sizeof(T));
        if (Bytes >= bytes_)
            return;
        try {
            data_ = static_cast<T*>(MemoryBlock::Resize(data_, bytes_, Bytes));
            bytes_ = Bytes;
            ready_ = MemoryBlock::Prepare(data_, bytes_, ready_, 0);
        } catch (const std::bad_alloc&) {
            // The array keeps its larger block.
        }
    }

    // Appends a value where MakeRoom() has made room for it; cannot fail.
    void PushBackReserved(T Value) noexcept { data_[size_++] = Value; }

    // Makes Count more values at the end and returns where they start; their
    // values are left for the caller to write.
    T* Extend(std::size_t Count) {
        if (Count > Room()) [[unlikely]]
            MakeRoom(Count);
        T* Start = data_ + size_;
        size_ += Count;
        return Start;
    }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t bytes_ = 0; // the block's size
    std::size_t ready_ = 0; // the bytes of the block whose pages are ready
};

template <class T> inline void GrowableArray<T>::MakeRoom(std::size_t Count) {
#ifdef QUELLOR_MEMORY_FAULTS
    RoomRequested();
#endif
    if (Count <= Room())
        return;
    const std::size_t Needed = size_ + Count;
    if (Count > capacity() - size_) {
        const std::size_t Grown = capacity() < 64 ? 64 : capacity() + capacity() / 2;
        reserve(Grown < Needed ? Needed : Grown);
    }
    ready_ = MemoryBlock::Prepare(data_, bytes_, ready_, Needed * sizeof(T));
}
