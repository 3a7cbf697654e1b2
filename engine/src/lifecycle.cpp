// Lifecycle: awake, enable, start queues, activation of trees and the per-callback dispatch.
// The lifecycle flags of components and behaviours (woken, enabled callbacks, start queued and
// run, marked for destruction) are written here and nowhere else (a new object's transform is
// born woken where the object is made).
#include "runtime_internal.hpp"

#include <array>
#include <memory_resource>

namespace engine {

void Runtime::queueStart(Component& c) {
    if (!c.isBehaviour_) return;
    auto& b = static_cast<Behaviour&>(c);
    b.enabledFrame_ = frameCount_;
    if (b.started_ || b.startQueued_) return;
    b.startQueued_ = true;
    pendingStarts_.push_back(Ref<Behaviour>(&b));
}

void Runtime::wake(Component& c) {
    if (c.awoken_) return;
    c.awoken_ = true;
    guarded("awake", &c, [&] { c.awake(); });
}

void Runtime::callEnabled(Component& c) {
    c.enabledCalled_ = true;
    syncGate(c);
    queueStart(c);
    guarded("onEnabled", &c, [&] { c.onEnabled(); });
}

void Runtime::callDisabled(Component& c) {
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    syncGate(c);
    guarded("onDisabled", &c, [&] { c.onDisabled(); });
}

void Runtime::markForDestruction(SceneObject& obj) {
    if (obj.marked_) return;
    obj.marked_ = true;
    ++markedObjects_;
}

void Runtime::markForDestruction(Component& c) {
    c.marked_ = true;
    syncGate(c);
}

void Runtime::destructionDone(SceneObject& obj) {
    if (obj.marked_) --markedObjects_;
}

void Runtime::componentAttached(Component& c) {
    orderDirty_ = true;
    if (suppressWake_ > 0) return;
    SceneObject& o = c.sceneObject();
    Scene* s = o.scene();
    if (s && s->prefabs_) return;
    if (!o.activeInHierarchy()) return;
    wake(c);
    if (c.alive() && o.activeInHierarchy() && c.enabled_ && !c.enabledCalled_) callEnabled(c);
}

void Runtime::activateTree(SceneObject& root) {
    if (suppressWake_ > 0) return;
    Scene* s = root.scene();
    if (s && s->prefabs_) return;
    // Scratch on the stack for the usual small tree: activating a scene of single objects
    // allocates nothing per object.
    std::array<std::byte, 512> scratch;
    std::pmr::monotonic_buffer_resource memory(scratch.data(), scratch.size());
    std::pmr::vector<SceneObject*> list(&memory);
    root.visit([&](const SceneObject& o) {
        list.push_back(const_cast<SceneObject*>(&o));
        return true;
    }, false);
    std::pmr::vector<Component*> comps(&memory);
    for (SceneObject* o : list) {
        if (!o->alive() || !o->activeInHierarchy()) continue;
        comps.clear();
        for (auto& c : o->components_) comps.push_back(c.get());
        for (Component* c : comps) {
            if (!c->alive()) continue;
            if (!o->activeInHierarchy()) break;
            wake(*c);
            // An awake that deactivated the object cancels this activation's onEnabled calls.
            if (!o->activeInHierarchy()) break;
            if (c->enabled_ && !c->enabledCalled_ && c->alive()) callEnabled(*c);
        }
    }
}

void Runtime::deactivateTree(SceneObject& root) {
    std::vector<SceneObject*> list;
    root.visit([&](const SceneObject& o) {
        list.push_back(const_cast<SceneObject*>(&o));
        return true;
    }, true);
    std::vector<Component*> comps;
    for (SceneObject* o : list) {
        if (!o->alive()) continue;
        comps.clear();
        for (auto& c : o->components_) comps.push_back(c.get());
        for (Component* c : comps) {
            if (!o->activeInHierarchy()) callDisabled(*c);
        }
        if (!o->activeInHierarchy())
            for (Component* c : comps)
                if (c->isBehaviour_) static_cast<Behaviour*>(c)->stopAllRoutines();
    }
}

void Runtime::enableBehaviour(Behaviour& b, bool value) {
    if (b.enabled_ == value) return;
    b.enabled_ = value;
    syncGate(b);
    if (value) {
        if (suppressWake_ == 0 && b.awoken_ && !b.enabledCalled_ && b.sceneObject().activeInHierarchy())
            callEnabled(b);
    } else {
        callDisabled(b);
    }
}

void Runtime::runStarts() {
    if (pendingStarts_.empty()) return;
    std::vector<Ref<Behaviour>> batch;
    batch.swap(pendingStarts_);
    std::vector<Ref<Behaviour>> keep;
    for (auto& ref : batch) {
        Behaviour* b = ref.get();
        if (!b || b->started_) continue;
        if (b->marked_ || b->sceneObject().markedForDestruction()) {
            b->startQueued_ = false;
            continue;
        }
        // Enabled in an earlier frame: one enabled during this frame's input waits for the next.
        if (b->enabled_ && b->enabledCalled_ && frameCount_ > b->enabledFrame_ && b->sceneObject().activeInHierarchy()) {
            b->started_ = true;
            syncGate(*b);
            b->startQueued_ = false;
            guarded("start", b, [&] { b->start(); });
        } else {
            keep.push_back(ref);
        }
    }
    keep.insert(keep.end(), pendingStarts_.begin(), pendingStarts_.end());
    pendingStarts_.swap(keep);
}

bool Runtime::receivesCallbacks(const Behaviour& b) {
    // An enabled behaviour whose onEnabled ran is alive (destruction runs onDisabled, which
    // clears the flag) and on an object active in the hierarchy; only a pending destruction of
    // an ancestor needs the walk up the parents.
    if (!(b.started_ && b.enabled_ && b.enabledCalled_ && !b.marked_)) return false;
    return !g_current || g_current->markedObjects_ == 0 || b.sceneObject().activeAndKept();
}

void Runtime::syncGate(Component& c) {
    if (!c.isBehaviour_) return;
    auto& b = static_cast<Behaviour&>(c);
    if (b.gate_ != Behaviour::kNoGate)
        gates_[b.gate_] = b.started_ && b.enabled_ && b.enabledCalled_ && !b.marked_;
}

// At the end of its destruction (onDisabled has cleared the byte already).
void Runtime::retireGate(Component& c) {
    if (!c.isBehaviour_) return;
    auto& b = static_cast<Behaviour&>(c);
    if (b.gate_ == Behaviour::kNoGate) return;
    gates_[b.gate_] = 0;
    retiredGates_.push_back(b.gate_);
    b.gate_ = Behaviour::kNoGate;
}

void Runtime::rebuildOrder() {
    if (dispatchDepth_ > 0) {
        // A pass is walking the current lists: it keeps them, and later passes get new ones.
        heldOrders_.push_back(std::move(order_));
        order_ = std::make_unique<Orders>();
    } else {
        // The lists about to be replaced are the only ones that could name a retired byte.
        freeGates_.insert(freeGates_.end(), retiredGates_.begin(), retiredGates_.end());
        retiredGates_.clear();
    }
    ++orderVersion_;
    Orders& o = *order_;
    o.all.clear();
    o.fixed.clear();
    o.update.clear();
    o.late.clear();
    auto list = [&](Behaviour& b) {
        o.all.push_back(&b);
        std::uint8_t calls = b.frameCallbacks();
        if (!calls) return;
        if (b.gate_ == Behaviour::kNoGate) {
            if (freeGates_.empty()) {
                b.gate_ = static_cast<std::uint32_t>(gates_.size());
                gates_.push_back(0);
            } else {
                b.gate_ = freeGates_.back();
                freeGates_.pop_back();
            }
            syncGate(b);
        }
        auto call = [&](Behaviour::FrameCallback which) { return FrameCall{&b, b.frameFunction(which), b.gate_}; };
        if (calls & Behaviour::kFixedUpdate) o.fixed.push_back(call(Behaviour::kFixedUpdate));
        if (calls & Behaviour::kUpdate) o.update.push_back(call(Behaviour::kUpdate));
        if (calls & Behaviour::kLateUpdate) o.late.push_back(call(Behaviour::kLateUpdate));
    };
    auto add = [&](Scene& s) {
        for (SceneObject* r : s.roots_)
            if (r->alive())
                r->visit([&](const SceneObject& obj) {
                    for (auto& c : obj.components_)
                        if (c->isBehaviour_) list(static_cast<Behaviour&>(*c));
                    return true;
                });
    };
    for (Scene* s : loaded_) add(*s);
    add(*persistent_);
    orderDirty_ = false;
}

const std::vector<Behaviour*>& Runtime::behaviours() {
    if (orderDirty_) rebuildOrder();
    return order_->all;
}

// Walks the dispatch list as it was when the pass began: what is added during the pass waits
// for the next one, what is removed or switched off is skipped by the check before each call
// (its gate byte; a byte is never reused while a list names it).
constexpr std::size_t kPrefetchAhead = 32;  // about a memory latency's worth of calls

void Runtime::dispatch(std::vector<FrameCall> Orders::*list, const char* what) {
    if (orderDirty_) rebuildOrder();
    const std::vector<FrameCall>& pass = (*order_).*list;
    ++dispatchDepth_;
    const std::size_t n = pass.size();
    for (std::size_t i = 0; i < n; ++i) {
        const FrameCall& call = pass[i];
        // Ask now for the fields of the behaviour some calls ahead (where its class's own state
        // begins), so that a long list does not wait on memory at every call.
        if (i + kPrefetchAhead < n)
            __builtin_prefetch(reinterpret_cast<const char*>(pass[i + kPrefetchAhead].behaviour) + sizeof(Behaviour));
        // A pending destruction of an ancestor is the one thing the byte does not tell.
        if (gates_[call.gate] && (markedObjects_ == 0 || call.behaviour->sceneObject().activeAndKept()))
            guarded(what, call.behaviour, [&] { call.fn(call.behaviour); });
    }
    if (--dispatchDepth_ == 0) heldOrders_.clear();
}

}  // namespace engine
