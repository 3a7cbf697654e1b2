/*
 * Test components that append "label.event" strings to one shared list, so a test can assert the
 * order in which callbacks ran across several objects. Probe writes its entry before it runs the
 * matching hook, so whatever the hook records comes after it. Its update only counts and stays out
 * of the list.
 */
#pragma once
// A behaviour that records its callbacks into a shared trace, with hooks to act inside them.
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.hpp"

namespace probe {

// The static local in an inline function gives every translation unit the same list. Nothing here
// empties it, so entries last until a caller clears them through the reference.
inline std::vector<std::string>& trace() {
    static std::vector<std::string> t;
    return t;
}

class Probe : public engine::Behaviour {
    ENGINE_COMPONENT(Probe, engine::Behaviour)
public:
    std::string label = "p";
    std::function<void(Probe&)> onAwake, onEnable, onStart, onUpdate, onHook;
    int updates = 0;
    int counter = 0;
    engine::Ref<engine::SceneObject> target;
    engine::Ref<Probe> peer;

    void Count() { ++counter; trace().push_back(label + ".Count"); }
    void Add(int n) { counter += n; }
    virtual void Hook() {
        trace().push_back(label + ".Hook");
        if (onHook) onHook(*this);
    }

protected:
    void awake() override { rec("awake"); if (onAwake) onAwake(*this); }
    void onEnabled() override { rec("enable"); if (onEnable) onEnable(*this); }
    void start() override { rec("start"); if (onStart) onStart(*this); }
    void update() override { ++updates; if (onUpdate) onUpdate(*this); }
    void onDisabled() override { rec("disable"); }
    void onDestroyed() override { rec("destroy"); }

private:
    void rec(const char* what) { trace().push_back(label + "." + what); }
};

class DerivedProbe : public Probe {
    ENGINE_COMPONENT(DerivedProbe, Probe)
public:
    // The operation is registered as &Probe::Hook, but a call through a pointer to a virtual
    // member still lands here. onHook is not run.
    void Hook() override { trace().push_back(label + ".DerivedHook"); }
};

class Solo : public engine::Behaviour {
    ENGINE_COMPONENT(Solo, engine::Behaviour)
};
inline void Solo::describe(engine::TypeBuilder<Solo>& b) { b.unique().requires_<Probe>(); }

inline void Probe::describe(engine::TypeBuilder<Probe>& b) {
    b.field("label", &Probe::label)
        .field("counter", &Probe::counter)
        .field("target", &Probe::target)
        .field("peer", &Probe::peer)
        .op("Count", &Probe::Count)
        .op("Add", &Probe::Add)
        .op("Hook", &Probe::Hook);
}
inline void DerivedProbe::describe(engine::TypeBuilder<DerivedProbe>&) {}

inline Probe* addProbe(engine::SceneObject* o, const std::string& label) {
    auto* p = o->addComponent<Probe>();
    // Set only after addComponent returns, so anything recorded during that call carries the
    // default label "p".
    p->label = label;
    return p;
}

}  // namespace probe
