#pragma once
// A world-space canvas that moves at start under the anchor marked with VRCanvasParent, snapped to
// the anchor's origin and orientation, and from then on goes wherever the anchor goes.
#include "engine/engine.hpp"

// The anchor marker; it does nothing itself.
class VRCanvasParent : public engine::Behaviour {
    ENGINE_COMPONENT(VRCanvasParent, engine::Behaviour)
};

class VRCanvasInFront : public engine::Behaviour {
    ENGINE_COMPONENT(VRCanvasInFront, engine::Behaviour)

protected:
    void start() override;
};
