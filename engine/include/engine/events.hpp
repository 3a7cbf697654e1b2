#pragma once
// Designer event lists (bindings by operation name, or run-time callables) and typed signals.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <typeindex>
#include <vector>

#include "engine/call.hpp"
#include "engine/core.hpp"
#include "engine/dispatch.hpp"

namespace engine {

namespace detail {
// Resolves a binding by the table of call.hpp; the result's argument is the constant to keep.
CallResult resolveBinding(const Ref<Component>& target, const std::string& op, const Arg& constant,
                          bool dynamicAllowed, ArgKind dynamicKind);
bool objectOperationKnown(const std::string& op, const Arg& constant);
void callObjectOperation(SceneObject& target, const std::string& op, const Arg& arg);

// How deep a raise is nested in itself. Shared with the running raises, so a listener may
// destroy the list (clear the vector that holds it) while it is raised; a copy starts at 0.
struct NestingCount {
    std::shared_ptr<int> depth;
    NestingCount() = default;
    NestingCount(const NestingCount&) {}
    NestingCount& operator=(const NestingCount&) { return *this; }
    int current() const { return depth ? *depth : 0; }
};
struct NestingScope {
    explicit NestingScope(NestingCount& count) {
        if (!count.depth) count.depth = std::make_shared<int>(0);
        depth = count.depth;
        ++*depth;
    }
    ~NestingScope() { --*depth; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
    std::shared_ptr<int> depth;
};

// Every raise nested inside one outermost raise, of any list, shares one budget of binding
// calls: the nesting cut alone does not stop a list bound twice to an operation that raises it
// again, which doubles at each level.
struct RaiseChain {
    RaiseChain();
    ~RaiseChain();
    RaiseChain(const RaiseChain&) = delete;
    RaiseChain& operator=(const RaiseChain&) = delete;
};
// Counts one binding call; false once the chain's budget is spent (reported once per chain).
bool raiseCallAllowed();

template <class A>
Arg toArg(const A& value) {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, bool> || std::is_same_v<D, int> || std::is_same_v<D, float> ||
                  std::is_same_v<D, std::string>)
        return Arg::of(value);
    else if constexpr (std::is_enum_v<D>)
        return Arg::of(static_cast<int>(value));
    else
        return Arg::none();
}
template <class... Args>
constexpr ArgKind dynamicKindOf() {
    if constexpr (sizeof...(Args) != 1) {
        return ArgKind::None;
    } else {
        using D = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<Args...>>>;
        if constexpr (std::is_same_v<D, bool>) return ArgKind::Bool;
        else if constexpr (std::is_same_v<D, int> || std::is_enum_v<D>) return ArgKind::Int;
        else if constexpr (std::is_same_v<D, float>) return ArgKind::Float;
        else if constexpr (std::is_same_v<D, std::string>) return ArgKind::String;
        else return ArgKind::None;
    }
}
}  // namespace detail

template <class... Args>
class EventList {
public:
    struct Binding {
        Ref<Component> component;
        Ref<SceneObject> object;
        std::string operation;
        Arg constant;
        bool dynamic = false;  // passes the raised value instead of a constant
        const OperationInfo* op = nullptr;
        std::function<void(Args...)> callable;
    };

    // Binds an operation by name; refused with an error when unknown or of the wrong kind.
    bool bind(Component* target, const std::string& operation, Arg constant = {}) {
        Ref<Component> ref(target);
        CallResult found = detail::resolveBinding(ref, operation, constant, true, detail::dynamicKindOf<Args...>());
        if (!found.found()) return false;
        Binding b;
        b.component = ref;
        b.operation = operation;
        b.dynamic = constant.kind == ArgKind::None && found.operation->kind != ArgKind::None;
        if (!b.dynamic) b.constant = std::move(found.argument);
        b.op = found.operation;
        bindings_.push_back(std::move(b));
        return true;
    }
    bool bind(SceneObject* target, const std::string& operation, Arg constant = {}) {
        if (!target || !detail::objectOperationKnown(operation, constant)) {
            log::engineWrite(log::Level::Error,
                             "Event binding refused: unknown object operation '" + operation + "'");
            return false;
        }
        Binding b;
        b.object = Ref<SceneObject>(target);
        b.operation = operation;
        b.constant = std::move(constant);
        bindings_.push_back(std::move(b));
        return true;
    }
    void addListener(std::function<void(Args...)> fn) {
        Binding b;
        b.callable = std::move(fn);
        bindings_.push_back(std::move(b));
    }
    void removeAllListeners() {
        std::erase_if(bindings_, [](const Binding& b) { return static_cast<bool>(b.callable); });
    }
    void clear() { bindings_.clear(); }

    // A list raised from inside its own listeners deeper than this is cut with an error (a list
    // bound to an operation that raises it again would otherwise recurse without end).
    static constexpr int kMaxNesting = 64;
    // Binding calls one outermost raise may make, with every raise nested in it.
    static constexpr long kMaxCallsPerChain = 100000;

    // Raises every binding in order over a snapshot; each binding is its own dispatch boundary.
    void raise(Args... args) const {
        if (bindings_.empty()) return;
        if (nesting_.current() >= kMaxNesting) {
            log::engineWrite(log::Level::Error, "Event list raised inside itself too deeply; the raise is skipped");
            return;
        }
        detail::NestingScope scope(nesting_);
        detail::RaiseChain chain;
        auto snapshot = bindings_;
        for (const Binding& b : snapshot) {
            if (!detail::raiseCallAllowed()) return;
            if (b.callable) {
                guarded("event listener", nullptr, [&] { b.callable(args...); });
            } else if (b.op) {
                Component* target = b.component.get();
                if (!target) {
                    log::engineWrite(log::Level::Debug, "Event binding skipped: target is gone");
                    continue;
                }
                if (b.dynamic) {
                    if constexpr (sizeof...(Args) == 1) callOperation(*target, *b.op, detail::toArg(args...), "event binding");
                } else {
                    callOperation(*target, *b.op, b.constant, "event binding");
                }
            } else if (SceneObject* o = b.object.get()) {
                guarded("event binding", o,
                                [&] { detail::callObjectOperation(*o, b.operation, b.constant); });
            }
        }
    }
    void operator()(Args... args) const { raise(args...); }

    std::size_t size() const { return bindings_.size(); }
    bool empty() const { return bindings_.empty(); }
    const std::vector<Binding>& bindings() const { return bindings_; }

    void remapRefs(const Remap& remap) {
        for (auto& b : bindings_) {
            engine::remapRefs(b.component, remap);
            engine::remapRefs(b.object, remap);
            engine::remapRefs(b.constant.object, remap);
            engine::remapRefs(b.constant.component, remap);
        }
    }

private:
    std::vector<Binding> bindings_;
    mutable detail::NestingCount nesting_;
};

// Typed notification: listeners are (object, member function) pairs.
template <class... Args>
class Signal {
public:
    template <class T>
    void add(T* obj, void (T::*fn)(Args...)) {
        // Destroyed listeners are skipped by every raise; once they may be the most, they go, so
        // a long-lived signal whose listeners come and go without removing themselves stays flat.
        if (listeners_.size() >= 2 * kept_ + 16) {
            std::erase_if(listeners_, [](const Listener& l) { return !l.ref; });
            kept_ = listeners_.size();
        }
        listeners_.push_back(make(obj, fn));
    }
    // Takes out the most recently added equal pair.
    template <class T>
    void remove(T* obj, void (T::*fn)(Args...)) {
        Listener probe = make(obj, fn);
        for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it) {
            if (it->target == probe.target && it->key == probe.key) {
                listeners_.erase(std::next(it).base());
                return;
            }
        }
    }
    void raise(Args... args) const {
        if (listeners_.empty()) return;
        auto snapshot = listeners_;
        for (const Listener& l : snapshot) {
            if (!l.ref) continue;  // destroyed listener
            guarded("signal listener", l.ref.get(), [&] { l.call(args...); });
        }
    }
    std::size_t count() const { return listeners_.size(); }
    bool empty() const { return listeners_.empty(); }
    void clear() { listeners_.clear(); }

private:
    struct Listener {
        const void* target = nullptr;
        std::string key;  // member-function identity
        Ref<Object> ref;
        std::function<void(Args...)> call;
    };
    template <class T>
    static Listener make(T* obj, void (T::*fn)(Args...)) {
        Listener l;
        l.target = obj;
        l.key.assign(typeid(T).name());
        char bytes[sizeof(fn)];
        std::memcpy(bytes, &fn, sizeof(fn));
        l.key.append(bytes, sizeof(fn));
        l.ref = Ref<Object>(static_cast<Object*>(obj));
        l.call = [obj, fn](Args... a) { (obj->*fn)(a...); };
        return l;
    }
    std::vector<Listener> listeners_;
    std::size_t kept_ = 0;  // listeners left by the last sweep of destroyed ones
};

// A component's own notification: anyone adds and removes listeners; only Owner raises it.
template <class Owner, class... Args>
class Notification {
public:
    template <class T>
    void add(T* obj, void (T::*fn)(Args...)) {
        signal_.add(obj, fn);
    }
    // Takes out the most recently added equal pair.
    template <class T>
    void remove(T* obj, void (T::*fn)(Args...)) {
        signal_.remove(obj, fn);
    }
    std::size_t count() const { return signal_.count(); }
    bool empty() const { return signal_.empty(); }

private:
    friend Owner;
    void raise(Args... args) const { signal_.raise(args...); }
    Signal<Args...> signal_;
};

}  // namespace engine
