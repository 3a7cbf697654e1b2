#pragma once
// The persistent on-screen arrow that shows where to look: it turns within its plane toward the
// target's screen position and fades out as the user faces the target. Scenes loaded later point
// it at their objects through SetTargetArrowLookAt.
#include "engine/engine.hpp"
#include "engine/render.hpp"

class ArrowLookAtScreen : public engine::Behaviour {
    ENGINE_COMPONENT(ArrowLookAtScreen, engine::Behaviour)
public:
    static engine::Static<engine::Ref<ArrowLookAtScreen>> Instance;

    engine::Ref<engine::Transform> target;  // none hides the arrow
    engine::Ref<engine::Transform> arrow;   // points along its own +X at zero rotation
    engine::Ref<engine::Camera> cam;        // none or gone: the main camera
    engine::Ref<engine::Renderer> objRenderer;
    float minAlpha = 0.0f;  // facing the target
    float maxAlpha = 1.0f;  // target straight behind

    void SetTarget(engine::Transform* _target);

protected:
    void awake() override;
    void update() override;

private:
    void turn(const engine::Transform& to, const engine::Camera& camera);
    void setAlpha(float alpha);
    bool reported_ = false;
};

class SetTargetArrowLookAt : public engine::Behaviour {
    ENGINE_COMPONENT(SetTargetArrowLookAt, engine::Behaviour)
public:
    // Points the persistent arrow at target; none hides it.
    void SetTarget(engine::Transform* target);
};
