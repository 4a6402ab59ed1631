#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

// A contiguous array of trivially copyable values that grows with realloc().
// Large blocks live in their own mappings, which realloc() moves with
// mremap() instead of copying: growing a buffer of hundreds of megabytes
// never holds the old and the new block in memory at once.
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
    ~GrowableArray() { std::free(data_); }

    void swap(GrowableArray& Other) noexcept {
        std::swap(data_, Other.data_);
        std::swap(size_, Other.size_);
        std::swap(capacity_, Other.capacity_);
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t Index) { return data_[Index]; }
    const T& operator[](std::size_t Index) const { return data_[Index]; }
    T& back() { return data_[size_ - 1]; }

    // Empties the array and gives its memory back.
    void clear() {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

    // Makes room for at least Capacity values without changing the size.
    void reserve(std::size_t Capacity) {
        if (Capacity <= capacity_)
            return;
        if (Capacity > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        void* Grown = std::realloc(data_, Capacity * sizeof(T));
        if (!Grown)
            throw std::bad_alloc();
        data_ = static_cast<T*>(Grown);
        capacity_ = Capacity;
    }

    // Sets the size; values past the old size are left uninitialised.
    void resize_uninitialized(std::size_t Size) {
        grow_for(Size);
        size_ = Size;
    }

    // Gives back the capacity beyond the size.
    void shrink_to_fit() {
        if (size_ == 0) {
            clear();
        } else if (size_ < capacity_) {
            if (void* Shrunk = std::realloc(data_, size_ * sizeof(T))) {
                data_ = static_cast<T*>(Shrunk);
                capacity_ = size_;
            }
        }
    }

    void push_back(T Value) {
        if (size_ == capacity_)
            grow_for(size_ + 1);
        data_[size_++] = Value;
    }

    // Makes Count more values at the end and returns where they start; their
    // values are left for the caller to write.
    T* extend(std::size_t Count) {
        grow_for(size_ + Count);
        T* Room = data_ + size_;
        size_ += Count;
        return Room;
    }

private:
    void grow_for(std::size_t Needed) {
        if (Needed <= capacity_)
            return;
        std::size_t Capacity = capacity_ < 64 ? 64 : capacity_ + capacity_ / 2;
        reserve(Capacity < Needed ? Needed : Capacity);
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};
