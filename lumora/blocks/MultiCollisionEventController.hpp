/*
 * Binds the collision callbacks to a designer-filled list of CollisionEvent entries, which they
 * all share. Disabling the component can also reset the counts of those entries, depending on a
 * flag.
 */
#pragma once
// Per-tag event lists with execution limits for the collisions of its object.
#include <vector>

#include "blocks/CollisionEvent.hpp"
#include "engine/engine.hpp"
#include "engine/physics.hpp"

class MultiCollisionEventController : public engine::Behaviour {
    ENGINE_COMPONENT(MultiCollisionEventController, engine::Behaviour)
public:
    std::vector<CollisionEvent> collisionEvents;
    // While false, disabling leaves the counts as they are.
    bool resetTriggerCountOndisable = false;
    engine::EventList<> OnCompleteCount;  // may be absent

    // One constant text for every instance, passed along on enter only.
    static constexpr const char* kLimitMessage =
        "El evento de entrada de colisión ha alcanzado su límite de ejecuciones para el tag: ";

protected:
    void onCollisionEntered(const engine::Collision& collision) override;
    void onCollisionStaying(const engine::Collision& collision) override;
    void onCollisionExited(const engine::Collision& collision) override;
    void onDisabled() override;
};
