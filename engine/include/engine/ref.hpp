#pragma once
// Weak references to scene objects and components, and the liveness they read.
#include <cstdint>
#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/fwd.hpp"
#include "engine/pool.hpp"

namespace engine {

// Thrown when a null or dead reference is dereferenced; every dispatch boundary catches it.
class MissingReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
std::uint64_t currentRuntimeSerial();
}

struct Liveness {
    bool alive = true;
    std::uint64_t runtimeSerial = 0;
};

// Base of everything a Ref can point at.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Objects and components come from the engine's pool (pool.hpp); over-aligned types and
    // placement forms keep the standard ones.
    static void* operator new(std::size_t size) { return pool::take(size); }
    static void operator delete(void* p, std::size_t size) noexcept { pool::give(p, size); }
    static void* operator new(std::size_t size, std::align_val_t a) { return ::operator new(size, a); }
    static void operator delete(void* p, std::size_t size, std::align_val_t a) noexcept { ::operator delete(p, size, a); }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

    std::uint64_t instanceId() const { return id_; }
    virtual const std::string& objectName() const = 0;
    const std::shared_ptr<Liveness>& liveness() const { return life_; }
    bool alive() const { return life_->alive; }

private:
    std::shared_ptr<Liveness> life_;
    std::uint64_t id_;
};

// Weak handle: null once the target's destruction has run, and in any other runtime.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) life_ = static_cast<const Object*>(p)->liveness();
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& o) : life_(o.liveness()), ptr_(o.raw()) {}

    explicit operator bool() const {
        return ptr_ && life_->alive && life_->runtimeSerial == detail::currentRuntimeSerial();
    }
    T* get() const { return *this ? ptr_ : nullptr; }
    T* operator->() const {
        if (!*this) throw MissingReference(std::string("missing reference to ") + typeid(T).name());
        return ptr_;
    }
    T& operator*() const { return *operator->(); }
    template <class U>
    Ref<U> as() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }
    void reset() {
        ptr_ = nullptr;
        life_.reset();
    }
    // Identity, alive or not.
    bool operator==(const Ref& o) const { return ptr_ == o.ptr_ && life_ == o.life_; }
    bool operator==(std::nullptr_t) const { return !*this; }

    T* raw() const { return ptr_; }
    const std::shared_ptr<Liveness>& liveness() const { return life_; }

private:
    std::shared_ptr<Liveness> life_;
    T* ptr_ = nullptr;
};

// Shared assets compared by identity.
template <class T>
using Asset = std::shared_ptr<T>;

}  // namespace engine
