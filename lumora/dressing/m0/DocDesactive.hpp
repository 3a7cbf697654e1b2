#pragma once
// The persistent holder of the shared document object that moments hide and show again.
#include "engine/engine.hpp"

class DocDesactive : public engine::Behaviour {
    ENGINE_COMPONENT(DocDesactive, engine::Behaviour)
public:
    static engine::Static<engine::Ref<DocDesactive>> Instance;

    // Scene data (registered as private).
    engine::Ref<engine::SceneObject> doc;

    void Desact(bool boolActive);

protected:
    void awake() override;
};
