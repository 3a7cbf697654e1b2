#pragma once
// Turns a label or panel to face the viewer every frame; each flag chooses whether the viewer's
// coordinate on that world axis is followed (false keeps the object's own, so it does not tilt).
#include "engine/engine.hpp"

namespace Lumora::Utilidades {

class LumoraLookAt : public engine::Behaviour {
    ENGINE_COMPONENT(LumoraLookAt, engine::Behaviour)
public:
    engine::Ref<engine::Transform> target;
    bool loockX = true;
    bool loockY = true;
    bool loockZ = true;

    static constexpr double kCameraSearchPeriod = 5.0;

protected:
    void start() override;
    void update() override;

private:
    // Reached only as the repeating call "FindMainCamera", so a camera change is picked up.
    void FindMainCamera();
};

}  // namespace Lumora::Utilidades
