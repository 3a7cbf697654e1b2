#pragma once
// Switches between mixed reality (the real room through the headset's cameras) and the fully
// virtual surroundings: the headset's passthrough switch, the two environment objects, how the
// camera clears its background and, on each toggle, its post-processing.
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/render.hpp"

class LumoraTogglePassthrough : public engine::Behaviour {
    ENGINE_COMPONENT(LumoraTogglePassthrough, engine::Behaviour)
public:
    engine::Ref<engine::SceneObject> virtualEnvironment;
    engine::Ref<engine::SceneObject> virtualEnvironmentMini;
    engine::Ref<engine::Camera> mainCamera;
    engine::Color passthroughBackgroundColor{0.0f, 0.0f, 0.0f, 1.0f};

private:
    bool isPassthroughEnabled = true;

public:
    engine::Ref<engine::PassthroughManager> passthroughManager;

    void TogglePassthrough();
    bool passthroughOn() const { return isPassthroughEnabled; }

protected:
    void start() override;

private:
    void UpdateCameraClearFlags();
    void setSwitch();
};
