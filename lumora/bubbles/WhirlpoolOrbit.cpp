#include "bubbles/WhirlpoolOrbit.hpp"

#include <cmath>

void WhirlpoolOrbit::describe(engine::TypeBuilder<WhirlpoolOrbit>& b) {
    b.field("target", &WhirlpoolOrbit::target)
        .field("orbitDistance", &WhirlpoolOrbit::orbitDistance)
        .field("orbitSpeed", &WhirlpoolOrbit::orbitSpeed)
        .privateField("currentAngle", &WhirlpoolOrbit::currentAngle)
        .privateField("initialRelativePosition", &WhirlpoolOrbit::initialRelativePosition);
}

void WhirlpoolOrbit::stopWithoutTarget() {
    engine::log::error(kNoTarget, this);
    setEnabled(false);
}

void WhirlpoolOrbit::start() {
    engine::Transform* centre = target.get();
    if (!centre) return stopWithoutTarget();
    const engine::Vec3 own = transform().position();
    const engine::Vec3 at = centre->position();
    initialRelativePosition = engine::Vec3(own.x - at.x, 0.0f, own.z - at.z);
    currentAngle = std::atan2(initialRelativePosition.z, initialRelativePosition.x) * 57.29578f;
}

void WhirlpoolOrbit::update() {
    // A target destroyed after start stops the orbit the same way as none at all.
    engine::Transform* centre = target.get();
    if (!centre) return stopWithoutTarget();
    const float next = std::fmod(currentAngle + orbitSpeed * engine::Time::deltaTime(), 360.0f);
    const float radians = next * (3.14159265358979f / 180.0f);
    const engine::Vec3 at = centre->position();
    const engine::Vec3 own = transform().position();
    const engine::Vec3 to(at.x + orbitDistance * std::cos(radians), own.y, at.z + orbitDistance * std::sin(radians));
    // A speed, radius or centre that is not a number would carry the object off to nowhere: it
    // stays where it is.
    if (!std::isfinite(next) || !std::isfinite(to.x) || !std::isfinite(to.z)) return;
    currentAngle = next;
    transform().setPosition(to);
}
