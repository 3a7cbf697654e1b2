#include "engine/ref.hpp"
#include "engine/static.hpp"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace engine {

namespace {
std::uint64_t g_objectIds = 0;
std::vector<StaticBase*>& statics() {
    static std::vector<StaticBase*> all;
    return all;
}
}  // namespace

// Every object and component has a liveness block shared with the references to it. The blocks
// are all one size, so they come from chunks on a free list rather than one allocation each. The
// chunks stay for the life of the program: a reference may outlive every runtime.
template <std::size_t Size, std::size_t Align>
class BlockPool {
public:
    static BlockPool& get() {
        static BlockPool* pool = new BlockPool();
        return *pool;
    }
    void* take() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!free_) refill();
        Free* f = free_;
        free_ = f->next;
        __builtin_prefetch(free_, 1);  // the next take's link, out of the cache after a large teardown
        return f;
    }
    void give(void* p) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto* f = static_cast<Free*>(p);
        f->next = free_;
        free_ = f;
    }

private:
    struct Free {
        Free* next;
    };
    static constexpr std::size_t kAlign = std::max(Align, alignof(Free));
    static constexpr std::size_t kStride = (std::max(Size, sizeof(Free)) + kAlign - 1) / kAlign * kAlign;
    static constexpr std::size_t kPerChunk = 256;
    void refill() {
        auto* chunk = static_cast<std::byte*>(::operator new(kStride * kPerChunk, std::align_val_t(kAlign)));
        for (std::size_t i = kPerChunk; i-- > 0;) {
            auto* f = reinterpret_cast<Free*>(chunk + i * kStride);
            f->next = free_;
            free_ = f;
        }
    }
    std::mutex mutex_;
    Free* free_ = nullptr;
};

template <class T>
struct LivenessAllocator {
    using value_type = T;
    LivenessAllocator() = default;
    template <class U>
    LivenessAllocator(const LivenessAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (n != 1) return std::allocator<T>().allocate(n);
        return static_cast<T*>(BlockPool<sizeof(T), alignof(T)>::get().take());
    }
    void deallocate(T* p, std::size_t n) {
        if (n != 1) return std::allocator<T>().deallocate(p, n);
        BlockPool<sizeof(T), alignof(T)>::get().give(p);
    }
    template <class U>
    bool operator==(const LivenessAllocator<U>&) const { return true; }
};

Object::Object() : life_(std::allocate_shared<Liveness>(LivenessAllocator<Liveness>())), id_(++g_objectIds) {
    life_->runtimeSerial = detail::currentRuntimeSerial();
}
Object::~Object() { life_->alive = false; }

StaticBase::StaticBase() { statics().push_back(this); }
StaticBase::~StaticBase() { std::erase(statics(), this); }
void StaticBase::resetAll() {
    for (StaticBase* s : statics()) s->reset();
}

}  // namespace engine
