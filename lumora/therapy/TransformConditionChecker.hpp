#pragma once
// Watches its own object's position or rotation, one axis per condition, and raises a
// condition's event list once each time the value comes within the tolerance of its target.
#include <vector>

#include "engine/engine.hpp"

class TransformConditionChecker : public engine::Behaviour {
    ENGINE_COMPONENT(TransformConditionChecker, engine::Behaviour)
public:
    enum class ConditionType { Position = 0, Rotation = 1 };
    enum class Axis { X = 0, Y = 1, Z = 2 };
    enum class SpaceMode { Global = 0, Local = 1 };

    struct TransformCondition {
        ConditionType type = ConditionType::Position;
        Axis axis = Axis::X;
        SpaceMode space = SpaceMode::Global;
        float targetValue = 0.0f;  // world units for positions, degrees for rotations
        float tolerance = 0.1f;
        engine::EventList<> onConditionMet;  // may be empty
        bool alreadyTriggered = false;       // met and fired; cleared on leaving the band

        void remapRefs(const engine::Remap& remap) { engine::remapRefs(onConditionMet, remap); }
    };

    std::vector<TransformCondition> conditions;

    // The signed difference target - value wrapped into [-180, 180], for positions and angles alike.
    static float wrappedDifference(float targetValue, float value);

protected:
    void update() override;

private:
    float read(const TransformCondition& c) const;
};
