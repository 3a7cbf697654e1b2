/*
 * Connects components to their owning object and gives behaviours their routines, delayed calls,
 * contact callbacks and frame callbacks. Component answers its queries from object_, which is set
 * after construction, so a constructor can't use them. Behaviour keeps its list of routines but
 * hands starting, stopping and scheduling to the Runtime.
 */
#include "engine/component.hpp"

#include "engine/core.hpp"
#include "engine/dispatch.hpp"
#include "engine/runtime.hpp"

namespace engine {

Component::Component() = default;
Component::Component(bool isBehaviour) : isBehaviour_(isBehaviour) {}
Component::~Component() = default;

const TypeInfo& Component::staticType() {
    // Built on first use and then kept, so its address can serve as the identity of the type.
    static TypeInfo info = [] {
        TypeInfo t;
        t.name = "Component";
        t.type = typeid(Component);
        return t;
    }();
    return info;
}
const TypeInfo& Component::type() const { return staticType(); }

Transform& Component::transform() const { return object_->transform(); }
const std::string& Component::objectName() const { return object_->name(); }
// A component counts as marked when it, its object or an ancestor of that object is marked.
bool Component::markedForDestruction() const { return marked_ || object_->markedForDestruction(); }
bool Component::isActiveAndEnabled() const {
    return enabled_ && object_->activeInHierarchy() && !markedForDestruction();
}

Behaviour::Behaviour() : Component(true) {}
Behaviour::~Behaviour() {
    // Whatever path frees a behaviour, none of its routines may resume into it afterwards.
    for (auto& t : routines_) {
        // A routine that is executing is still on the call stack and can't be discarded under its
        // own feet. It is only flagged and cut off from its owner; those at rest are discarded
        // now.
        t->stopped = true;
        t->owner = nullptr;
        if (!t->executing) t->discard();
    }
}

const TypeInfo& Behaviour::staticType() {
    static TypeInfo info = [] {
        TypeInfo t;
        t.name = "Behaviour";
        t.type = typeid(Behaviour);
        // Calling staticType builds the base description first, whatever the order in which types
        // are first asked for.
        t.base = &Component::staticType();
        return t;
    }();
    return info;
}
const TypeInfo& Behaviour::type() const { return staticType(); }

void Behaviour::setEnabled(bool value) { runtime().enableBehaviour(*this, value); }

RoutineHandle Behaviour::startRoutine(Routine routine, std::string name) {
    return runtime().startRoutine(*this, std::move(routine), std::move(name));
}
// A handle with no task, or one for a routine of another behaviour, is ignored.
void Behaviour::stopRoutine(const RoutineHandle& handle) {
    auto t = handle.task();
    if (t && t->owner == this) runtime().stopTask(t);
}
void Behaviour::stopRoutines(const std::string& name) {
    // Stopping may change routines_, so the loop walks a copy. Several routines can share a name,
    // and each of them is stopped.
    auto copy = routines_;
    for (auto& t : copy)
        if (t->name == name) runtime().stopTask(t);
}
void Behaviour::stopAllRoutines() {
    auto copy = routines_;
    for (auto& t : copy) runtime().stopTask(t);
}

// A single call passes a period of 0 with the repeat flag off; the flag, not the period, tells it
// from a repeating one.
void Behaviour::invoke(const std::string& op, double delay) {
    runtime().scheduleInvoke(*this, op, delay, 0.0, false);
}
void Behaviour::invokeRepeating(const std::string& op, double first, double period) {
    runtime().scheduleInvoke(*this, op, first, period, true);
}
// The pointer is a filter: an operation's name limits the request to it, and null covers all
// pending calls of this behaviour.
void Behaviour::cancelInvoke(const std::string& op) { runtime().cancelInvokes(*this, &op); }
void Behaviour::cancelInvoke() { runtime().cancelInvokes(*this, nullptr); }
bool Behaviour::isInvoking(const std::string& op) const { return runtime().hasInvoke(*this, &op); }
bool Behaviour::isInvoking() const { return runtime().hasInvoke(*this, nullptr); }

// Trigger kinds use other and collision kinds use collision. A contact that lacks the pointer its
// kind needs is dropped without a callback.
void Behaviour::deliverContact(Contact kind, Collider* other, const Collision* collision) {
    if (!Runtime::receivesCallbacks(*this)) return;
    guarded("contact callback", this, [&] {
        switch (kind) {
            case Contact::TriggerEnter: if (other) onTriggerEntered(*other); break;
            case Contact::TriggerStay: if (other) onTriggerStaying(*other); break;
            case Contact::TriggerExit: if (other) onTriggerExited(*other); break;
            case Contact::CollisionEnter: if (collision) onCollisionEntered(*collision); break;
            case Contact::CollisionStay: if (collision) onCollisionStaying(*collision); break;
            case Contact::CollisionExit: if (collision) onCollisionExited(*collision); break;
        }
    });
}

// A frame callback its class leaves as the empty base one never needs a call: the dispatch
// lists hold only the behaviours that override it. The override is told by the function a
// bound pointer to the virtual member resolves to (a GCC extension), against a plain behaviour.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
std::uint8_t Behaviour::frameCallbacks() {
    // The answer depends only on the object's class, so it is worked out once. It must not be
    // asked for during construction: the virtual functions would still be the base ones, and that
    // answer would be kept.
    if (frameCallbacksKnown_) return frameCallbacks_;
    using Slot = void (*)(Behaviour*);
    static Behaviour plain;
    auto differs = [this](void (Behaviour::*m)()) { return (Slot)(this->*m) != (Slot)(plain.*m); };
    // Each overridden callback sets its bit; a class that overrides only update gives just
    // kUpdate.
    frameCallbacks_ = static_cast<std::uint8_t>((differs(&Behaviour::fixedUpdate) ? kFixedUpdate : 0) |
                                                (differs(&Behaviour::update) ? kUpdate : 0) |
                                                (differs(&Behaviour::lateUpdate) ? kLateUpdate : 0));
    frameCallbacksKnown_ = true;
    return frameCallbacks_;
}
// Called with the behaviour itself as its argument, the function skips the virtual lookup, so a
// pass touches the behaviour only where its own callback does.
Behaviour::FrameFn Behaviour::frameFunction(FrameCallback which) {
    switch (which) {
        case kFixedUpdate: return (FrameFn)(this->*(&Behaviour::fixedUpdate));
        case kUpdate: return (FrameFn)(this->*(&Behaviour::update));
        case kLateUpdate: return (FrameFn)(this->*(&Behaviour::lateUpdate));
    }
    return nullptr;
}
#pragma GCC diagnostic pop

}  // namespace engine
