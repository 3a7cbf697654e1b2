#include "engine/pool.hpp"

#include <cstdint>
#include <cstdlib>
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
// Blocks given back wait on a stack of their addresses rather than on a list threaded through
// them: taking one then reads the stack, not the block, whose memory (freed perhaps a whole
// scene ago) is out of the cache; the block a few takes ahead is asked for early instead.
struct SizeClass {
    void** stack = nullptr;  // the latest last
    std::size_t count = 0;
    std::size_t capacity = 0;
    Free* spill = nullptr;  // blocks given back while the stack could not grow
    std::byte* next = nullptr;
    std::byte* end = nullptr;
};
constexpr std::size_t kAhead = 4;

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
    if (c.count > 0) {
        void* p = c.stack[--c.count];
        if (c.count >= kAhead) __builtin_prefetch(c.stack[c.count - kAhead], 1);
        return p;
    }
    if (Free* f = c.spill) {
        c.spill = f->next;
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
    if (c.count == c.capacity) {
        const std::size_t grown = c.capacity ? 2 * c.capacity : 256;
        if (void* bigger = std::realloc(static_cast<void*>(c.stack), grown * sizeof(void*))) {
            c.stack = static_cast<void**>(bigger);
            c.capacity = grown;
        } else {
            auto* f = static_cast<Free*>(p);  // out of memory for the stack: nothing is lost
            f->next = c.spill;
            c.spill = f;
            return;
        }
    }
    c.stack[c.count++] = p;
}
#endif

}  // namespace engine::pool
