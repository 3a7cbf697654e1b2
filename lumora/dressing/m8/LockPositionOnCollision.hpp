#pragma once
// Holds its object at its last free position while it is in a collision.
#include "engine/engine.hpp"
#include "engine/physics.hpp"

class LockPositionOnCollision : public engine::Behaviour {
    ENGINE_COMPONENT(LockPositionOnCollision, engine::Behaviour)
public:
    bool isColliding() const { return isColliding_; }
    engine::Vec3 lastPosition() const { return lastPosition_; }

protected:
    void start() override;
    void update() override;
    void onCollisionEntered(const engine::Collision&) override { isColliding_ = true; }
    // One flag, not a count: the first exit frees the object even while another contact remains.
    void onCollisionExited(const engine::Collision&) override { isColliding_ = false; }

private:
    engine::Vec3 lastPosition_{0.0f};
    bool isColliding_ = false;
};
