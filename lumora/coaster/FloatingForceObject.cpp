/*
 * Keeps props hovering around the spot where they started and lets zones push them away. In each
 * physics step a prop is damped, drifted by noise, pulled towards its origin and spun, unless its
 * return glide is running. A push from a zone cancels that glide and restarts a delayed routine,
 * which waits until the area around the origin is clear and then moves the prop home as a
 * kinematic body. The isReturning flag decides whether forces or the routine move the prop, and
 * the generation number tells a resumed routine whether a newer one has replaced it.
 */
#include "coaster/FloatingForceObject.hpp"

#include <algorithm>
#include <string>

#include "engine/random.hpp"

using engine::Vec3;

namespace {

constexpr float kRestSpeed = 0.01f;     // slower than this is standing still
constexpr float kSpringFactor = 0.5f;   // force per unit of distance from the origin
constexpr float kAtOrigin = 0.01f;      // closer than this is at the origin
constexpr float kRecheckSeconds = 0.5f;  // between tests of a blocked way home

// Gives a zero vector for lengths up to 1e-5, where dividing would yield huge or non-finite
// components; a prop exactly at a zone's centre therefore gets no push.
Vec3 normalizedOrZero(const Vec3& v) {
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec3(0.0f);
}

// Without the shift by 0.5, noise between 0 and 1 would push only along the positive axes.
float centred(float x, float y) { return engine::math::perlinNoise(x, y) - 0.5f; }

}  // namespace

// ---- FloatingForceObject -------------------------------------------------------------------------

void FloatingForceObject::describe(engine::TypeBuilder<FloatingForceObject>& b) {
    using F = FloatingForceObject;
    b.requires_<engine::RigidBody>()
        .field("returnSpeed", &F::returnSpeed)
        .field("returnDelay", &F::returnDelay)
        .field("detectionRadius", &F::detectionRadius)
        .field("triggerLayer", &F::triggerLayer)
        .field("maxPushDistance", &F::maxPushDistance)
        .field("dampingFactor", &F::dampingFactor)
        .field("floatAmplitude", &F::floatAmplitude)
        .field("floatFrequency", &F::floatFrequency)
        .field("floatStrength", &F::floatStrength)
        .field("rotationSpeed", &F::rotationSpeed)
        .field("rotationFrequency", &F::rotationFrequency)
        .privateField("originalPosition", &F::originalPosition)
        .privateField("rb", &F::rb)
        .privateField("isReturning", &F::isReturning)
        .privateField("floatTimeOffset", &F::floatTimeOffset)
        .privateField("rotationTimeOffset", &F::rotationTimeOffset)
        .privateField("onReturnComplete", &F::onReturnComplete)
        .privateField("onRepulsionApplied", &F::onRepulsionApplied);
}

// Looks up the body cached by start() and logs when there is none; callers must still handle the
// null.
engine::RigidBody* FloatingForceObject::body() {
    engine::RigidBody* b = rb.get();
    if (!b) engine::log::debug("FloatingForceObject: no physics body on '" + objectName() + "'", this);
    return b;
}

void FloatingForceObject::start() {
    rb = getComponent<engine::RigidBody>();
    originalPosition = transform().position();
    // Random offsets into the noise keep props with equal settings from drifting and turning in
    // step.
    engine::Random& random = runtime().random();
    floatTimeOffset = random.range(0.0f, 100.0f);
    rotationTimeOffset = random.range(0.0f, 100.0f);
}

void FloatingForceObject::fixedUpdate() {
    // During the glide the routine sets the position itself, so no forces are added.
    if (isReturning) return;
    engine::RigidBody* b = body();
    if (!b) return;

    // Damping is applied per physics step, not per second: at 0.98, about 36% of the speed is left
    // after 50 steps (0.98^50).
    b->velocity *= dampingFactor;
    if (glm::length(b->velocity) < kRestSpeed) b->velocity = Vec3(0.0f);

    const float now = static_cast<float>(engine::Time::time());
    const float t = now * floatFrequency + floatTimeOffset;
    const Vec3 drift = normalizedOrZero(Vec3(centred(t, 0.0f), centred(0.0f, t), centred(t, t)));
    // The direction has unit length, so amplitude and strength simply multiply into a force: 0.5 *
    // 0.5 = 0.25 by default. The spring below balances that at 0.25 / 0.5 = 0.5 units from the
    // origin.
    b->addForce(drift * floatAmplitude * floatStrength);

    const Vec3 toOrigin = originalPosition - transform().position();
    if (glm::length(toOrigin) > kAtOrigin) b->addForce(toOrigin * kSpringFactor);

    const float u = now * rotationFrequency + rotationTimeOffset;
    const Vec3 spin(centred(u, 0.1f), centred(0.1f, u), centred(u, u));
    b->addTorque(spin * rotationSpeed * engine::Time::deltaTime());
}

// Interrupts a running glide, pushes the prop if it is within maxPushDistance, and restarts the
// wait for the return. The restart and the event happen even when the prop is too far out to be
// pushed.
void FloatingForceObject::ApplyRepulsionFrom(Vec3 sourcePosition, float forceAmount) {
    engine::RigidBody* b = body();
    if (isReturning) {
        stopRoutine(returnRoutine);
        // A kinematic body would not react to the force added below, so it is made dynamic first.
        if (b) b->isKinematic = false;
        isReturning = false;
    }
    const Vec3 position = transform().position();
    const float r = glm::distance(position, originalPosition);
    if (r < maxPushDistance && b) b->addForce(normalizedOrZero(position - sourcePosition) * forceAmount);

    if (returnRoutine) stopRoutine(returnRoutine);
    // Each push replaces the waiting routine, so returnDelay counts from the latest push; a prop
    // pushed at every step does not start home.
    returnRoutine = startRoutine(ReturnToOrigin(++returnGeneration_));
    onRepulsionApplied.raise();
    engine::log::info("Repulsion applied from " + engine::text::vec(sourcePosition) + " with force " +
                          engine::text::general(forceAmount) + ". Distance from origin: " + engine::text::general(r),
                      this);
}

engine::Routine FloatingForceObject::ReturnToOrigin(int generation) {
    co_await engine::waitSeconds(returnDelay);
    auto& physics = runtime().service<engine::Physics>();
    // The sphere sits at the origin, not at the prop: what matters is whether the destination is
    // free.
    while (!physics.overlapSphere(originalPosition, detectionRadius, triggerLayer).empty())
        co_await engine::waitSeconds(kRecheckSeconds);

    engine::RigidBody* b = body();
    if (!b) co_return;
    isReturning = true;
    // Speed is cleared so that none of the old motion carries into the glide or its end.
    b->velocity = Vec3(0.0f);
    b->angularVelocity = Vec3(0.0f);
    b->isKinematic = true;
    // Raised as the glide begins.
    onReturnComplete.raise();
    // A listener that pushed the prop has ended this glide and started a new wait.
    if (generation != returnGeneration_ || !isReturning) co_return;

    while (true) {
        const Vec3 position = transform().position();
        if (glm::distance(position, originalPosition) > kAtOrigin) {
            // Each frame covers a share of the remaining distance, so the glide slows as it nears
            // home: with returnSpeed 1 and a 0.02 s frame, 3 units shrink to 2.94. The clamp stops
            // a long frame from overshooting the origin.
            const float fraction = std::clamp(returnSpeed * engine::Time::deltaTime(), 0.0f, 1.0f);
            transform().setPosition(engine::math::lerp(position, originalPosition, fraction));
            co_await engine::nextFrame();
            continue;
        }
        transform().setPosition(originalPosition);
        // The body is fetched again because it may have gone during the frames of the glide;
        // isReturning is cleared either way.
        if (engine::RigidBody* dynamic = rb.get()) dynamic->isKinematic = false;
        isReturning = false;
        co_return;
    }
}

// ---- ForceFieldZone ------------------------------------------------------------------------------

void ForceFieldZone::describe(engine::TypeBuilder<ForceFieldZone>& b) {
    b.field("forceStrength", &ForceFieldZone::forceStrength).privateField("affectedObjects", &ForceFieldZone::affectedObjects);
}

void ForceFieldZone::onTriggerEntered(engine::Collider& other) {
    auto* prop = other.sceneObject().getComponent<FloatingForceObject>();
    if (!prop) return;
    // A prop listed twice would be pushed twice in each step.
    const bool listed = std::any_of(affectedObjects.begin(), affectedObjects.end(),
                                    [&](const engine::Ref<FloatingForceObject>& p) { return p.get() == prop; });
    if (!listed) affectedObjects.emplace_back(prop);
}

void ForceFieldZone::onTriggerExited(engine::Collider& other) {
    auto* prop = other.sceneObject().getComponent<FloatingForceObject>();
    if (!prop) return;
    auto it = std::find_if(affectedObjects.begin(), affectedObjects.end(),
                           [&](const engine::Ref<FloatingForceObject>& p) { return p.get() == prop; });
    if (it != affectedObjects.end()) affectedObjects.erase(it);
}

void ForceFieldZone::fixedUpdate() {
    // Props destroyed while listed are dropped. Those whose object is inactive are passed over:
    // they left the zone without an exit, and could not start their return.
    std::erase_if(affectedObjects, [](const engine::Ref<FloatingForceObject>& p) { return !p; });
    // Pushing raises designer events whose listeners may change the list, so the loop runs over a
    // copy.
    const std::vector<engine::Ref<FloatingForceObject>> props = affectedObjects;
    const Vec3 centre = transform().position();
    for (const engine::Ref<FloatingForceObject>& p : props) {
        FloatingForceObject* prop = p.get();
        if (!prop || !prop->sceneObject().activeInHierarchy()) continue;
        // Testing the distance here avoids the call altogether, since even a push without force
        // would restart the return wait. Once beyond the limit, the prop is left alone and its
        // delay can run out.
        if (glm::distance(prop->transform().position(), prop->OriginalPosition()) < prop->maxPushDistance)
            prop->ApplyRepulsionFrom(centre, forceStrength);
    }
}
