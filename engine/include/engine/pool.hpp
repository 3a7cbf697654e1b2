#pragma once
// Memory for engine objects: each size class is carved from large chunks in the order asked, so
// objects made one after another sit one after another, and a pass over them in that order
// walks memory forward instead of jumping between separate heap blocks.
#include <cstddef>
#include <new>

namespace engine::pool {

// A block of at least size bytes, aligned for any ordinary type. Never null (throws as new does).
void* take(std::size_t size);
// Returns a block from take(size) with the same size; null does nothing.
void give(void* p, std::size_t size) noexcept;

// For containers whose small blocks (list or map nodes, short arrays) should come from the same
// memory; blocks over the largest size class go to the heap as before.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        static_assert(alignof(T) <= 16, "the pool aligns to 16 bytes");
        return static_cast<T*>(take(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { give(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept { return true; }
};

}  // namespace engine::pool
