#pragma once
// Raises one event list when its object leaves the main camera's view and another when it comes
// back. The camera is the main one at start; a later main camera is never used.
#include "engine/engine.hpp"
#include "engine/render.hpp"

class LookAwayDetector : public engine::Behaviour {
    ENGINE_COMPONENT(LookAwayDetector, engine::Behaviour)
public:
    engine::EventList<> OnLookAway;   // may be absent
    engine::EventList<> OnLookStart;  // may be absent

    bool beingLookedAt() const { return isBeingLookedAt; }
    // Strictly inside the view: 0 < x < 1, 0 < y < 1 and in front.
    static bool inView(const engine::Vec3& viewport);

protected:
    void start() override;
    void update() override;

private:
    engine::Ref<engine::Camera> observingCamera;
    bool isBeingLookedAt = true;
};
