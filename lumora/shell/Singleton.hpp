#pragma once
// First-wins singletons of the system.
#include "engine/engine.hpp"

namespace shell {

// A live instance already exists: destroy this component's whole object and report false.
// Otherwise take the slot and keep the object across scene changes.
template <class T>
bool claimPersistentSingleton(T& self, engine::Ref<T>& slot) {
    if (slot) {
        self.runtime().destroy(&self.sceneObject());
        return false;
    }
    slot = engine::Ref<T>(&self);
    self.runtime().markPersistent(self.sceneObject());
    return true;
}

// The same test for singletons that live with their scene: a destroyed instance counts as absent.
template <class T>
bool claimSceneSingleton(T& self, engine::Ref<T>& slot) {
    if (slot) {
        self.runtime().destroy(&self.sceneObject());
        return false;
    }
    slot = engine::Ref<T>(&self);
    return true;
}

}  // namespace shell
