#pragma once
// A grab transformer that keeps the grabbed object exactly on a follow target's pose, every
// frame, held or not, once the toolkit has handed it the grabbable.
#include "engine/engine.hpp"
#include "engine/input.hpp"

class GrabFreeTransformerWithFollow : public engine::Behaviour, public engine::GrabTransformer {
    ENGINE_COMPONENT(GrabFreeTransformerWithFollow, engine::Behaviour)
public:
    // Scene data (registered as private).
    engine::Ref<engine::Transform> _followTarget;

    void initialize(engine::Grabbable& grabbable) override;
    void beginTransform() override {}
    void updateTransform() override;
    void endTransform() override {}

    engine::Transform* grabbableTransform() const { return _grabbableTransform.get(); }

protected:
    void update() override { updateTransform(); }

private:
    engine::Ref<engine::Transform> _grabbableTransform;
};
