#include "engine/pool.hpp"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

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

// Chunks are cut from regions of 2 MiB on a 2 MiB boundary, which the system is asked to back
// with large pages: 10^5 objects of one class span thousands of small pages, more than the
// processor can map at once, and every pass over them would pay for it.
constexpr std::size_t kRegionBytes = 2 * 1024 * 1024;
std::byte* regionNext = nullptr;
std::byte* regionEnd = nullptr;

std::byte* newChunk() {
    if (regionNext == regionEnd) {
        void* r = nullptr;
#if defined(__linux__)
        r = mmap(nullptr, 2 * kRegionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (r == MAP_FAILED) throw std::bad_alloc();
        auto* base = static_cast<std::byte*>(r);
        const auto addr = reinterpret_cast<std::uintptr_t>(base);
        const std::size_t head = (kRegionBytes - addr % kRegionBytes) % kRegionBytes;
        if (head) munmap(base, head);
        munmap(base + head + kRegionBytes, kRegionBytes - head);  // head < kRegionBytes: never empty
        r = base + head;
#if defined(MADV_HUGEPAGE)
        madvise(r, kRegionBytes, MADV_HUGEPAGE);  // advice only: small pages if refused
#endif
#else
        r = ::operator new(kRegionBytes, std::align_val_t(kChunkBytes));
#endif
        regionNext = static_cast<std::byte*>(r);
        regionEnd = regionNext + kRegionBytes;
    }
    std::byte* chunk = regionNext;
    regionNext += kChunkBytes;
    return chunk;
}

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
        // The next block's first line is the next take's link: fetch it while this one is used
        // (after a large teardown the free blocks are out of the cache, one miss per take).
        __builtin_prefetch(c.free, 1);
        return f;
    }
    if (static_cast<std::size_t>(c.end - c.next) < stride) {
        std::byte* chunk = newChunk();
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
