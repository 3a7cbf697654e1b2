#pragma once
// Re-parents its object under a named object when enabled, unless it already has its father.
#include <string>

#include "engine/engine.hpp"

class ObjectAssingChild : public engine::Behaviour {
    ENGINE_COMPONENT(ObjectAssingChild, engine::Behaviour)
public:
    // Designer-set, registered private.
    engine::Ref<engine::SceneObject> father;
    std::string fatherName;
    bool resetPosition = true;
    bool resetRotation = true;

protected:
    void onEnabled() override;
};
