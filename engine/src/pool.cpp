#include "engine/pool.hpp"

#include <new>

namespace engine::pool {

#if defined(__SANITIZE_ADDRESS__)
// Under the address checker every block is its own allocation, so a use after free is caught
// rather than hidden in a reused slot.
void* take(std::size_t size) { return ::operator new(size); }
void give(void* p, std::size_t size) noexcept { ::operator delete(p, size); }
#else
namespace {
constexpr std::size_t kGrain = 16;  // the default new alignment here
constexpr std::size_t kLargest = 1024;
constexpr std::size_t kChunkBytes = 64 * 1024;
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ <= kGrain);

struct Free {
    Free* next;
};
struct SizeClass {
    Free* free = nullptr;  // blocks given back, the latest first
    std::byte* next = nullptr;
    std::byte* end = nullptr;
};

// Chunks stay for the life of the program: freed blocks go back to their class, so the memory
// held is the most a class ever had live at once. The engine makes and frees objects on one thread.
SizeClass& sizeClass(std::size_t index) {
    static SizeClass* classes = new SizeClass[kLargest / kGrain];
    return classes[index];
}
}  // namespace

void* take(std::size_t size) {
    if (size > kLargest) return ::operator new(size);
    const std::size_t index = size == 0 ? 0 : (size - 1) / kGrain;
    const std::size_t stride = (index + 1) * kGrain;
    SizeClass& c = sizeClass(index);
    if (Free* f = c.free) {
        c.free = f->next;
        return f;
    }
    if (static_cast<std::size_t>(c.end - c.next) < stride) {
        auto* chunk = static_cast<std::byte*>(::operator new(kChunkBytes));
        c.next = chunk;
        c.end = chunk + kChunkBytes / stride * stride;
    }
    void* p = c.next;
    c.next += stride;
    return p;
}

void give(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size > kLargest) {
        ::operator delete(p, size);
        return;
    }
    SizeClass& c = sizeClass(size == 0 ? 0 : (size - 1) / kGrain);
    auto* f = static_cast<Free*>(p);
    f->next = c.free;
    c.free = f;
}
#endif

}  // namespace engine::pool
