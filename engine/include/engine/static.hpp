#pragma once
// Class-wide members that every runtime starts from their defaults.
#include <utility>

namespace engine {

// Class-wide member reset to its default whenever a runtime is constructed or destroyed.
class StaticBase {
public:
    StaticBase();
    virtual ~StaticBase();
    virtual void reset() = 0;
    static void resetAll();
};

template <class T>
class Static : public StaticBase {
public:
    Static() = default;
    explicit Static(T def) : default_(def), value_(std::move(def)) {}
    T& get() { return value_; }
    const T& get() const { return value_; }
    T& operator*() { return value_; }
    T* operator->() { return &value_; }
    Static& operator=(T v) {
        value_ = std::move(v);
        return *this;
    }
    void reset() override { value_ = default_; }

private:
    T default_{};
    T value_{};
};

}  // namespace engine
