/*
 * Checks how a floating prop drifts, is pushed by force zones and glides back to its origin.
 * PropsTest::build() sets up one prop and one zone with a physics step per frame, so forces can be
 * checked as exact velocity changes. Its listeners count pushes and take a snapshot when
 * onReturnComplete is raised, which happens at the start of the glide and not at its end. The
 * tests follow that cycle: a push, a wait, a glide with a kinematic body, then a snap home that
 * makes the body dynamic again. Loops that wait for a glide also have a time limit, so a prop that
 * stays put fails a check instead of hanging.
 */
#include "coaster/FloatingForceObject.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "fixture.hpp"

namespace {

using engine::SceneObject;
using engine::Vec3;

constexpr int kBlockerLayer = 8;
constexpr float kStep = 1.0f / 64.0f;  // one physics step per frame here

class PropsTest : public support::EngineTest {
protected:
    SceneObject* propObj = nullptr;
    FloatingForceObject* prop = nullptr;
    engine::RigidBody* body = nullptr;
    SceneObject* zoneObj = nullptr;
    ForceFieldZone* zone = nullptr;
    int pushes = 0;
    // The prop's state as a listener sees it while the event is being raised, before the rest of
    // that frame can change it.
    struct Glide {
        double time;
        Vec3 position;
        bool kinematic;
        bool returning;
    };
    std::vector<Glide> glides;

    // A prop at its origin; with `still`, no drift and no spin, so only pushes and the spring
    // move it. A zone centred at `zoneAt` (none when far away).
    void build(bool still, Vec3 zoneAt = Vec3(100.0f), Vec3 propAt = Vec3(0.0f)) {
        rt().setFixedDeltaTime(kStep);
        startWith([&](engine::Scene& s) {
            propObj = s.createObject("Prop");
            propObj->transform().setPosition(propAt);
            prop = propObj->addComponent<FloatingForceObject>();
            // build() adds no RigidBody itself; it relies on one being there once
            // FloatingForceObject is added.
            body = propObj->getComponent<engine::RigidBody>();
            body->useGravity = false;
            propObj->addComponent<engine::SphereCollider>()->radius = 0.25f;
            // triggerLayer is a bit mask, not a layer number: layer 8 becomes 1 << 8 = 256. It
            // matches the layer that blocker() assigns.
            prop->triggerLayer = 1 << kBlockerLayer;
            if (still) {
                prop->floatAmplitude = 0.0f;
                prop->rotationSpeed = 0.0f;
            }
            zoneObj = s.createObject("Zone");
            zoneObj->transform().setPosition(zoneAt);
            auto* box = zoneObj->addComponent<engine::BoxCollider>();
            box->isTrigger = true;
            // The box reaches 1.5 from its centre, so a zone at x = 1 covers x from -0.5 to 2.5
            // and holds a prop at the origin, off centre enough to give the push a direction.
            box->size = Vec3(3.0f);
            zone = zoneObj->addComponent<ForceFieldZone>();
        });
        prop->onRepulsionApplied.addListener([this] { ++pushes; });
        prop->onReturnComplete.addListener([this] {
            glides.push_back({rt().time(), propObj->transform().position(), body->isKinematic, prop->returning()});
        });
    }
    float fromOrigin() const { return glm::distance(propObj->transform().position(), prop->OriginalPosition()); }
    SceneObject* blocker(Vec3 at) {
        SceneObject* b = rt().activeScene()->createObject("Blocker");
        b->setLayer(kBlockerLayer);
        b->transform().setPosition(at);
        b->addComponent<engine::SphereCollider>()->radius = 0.2f;
        return b;
    }
};

// ---- floating ------------------------------------------------------------------------------------------

TEST_F(PropsTest, TheDriftForceHasAFixedSizeAndSlowSpeedsAreDampedToRest) {
    build(false);
    frames(1);  // start, then one physics step: 0.25 force on a unit mass
    EXPECT_EQ(prop->OriginalPosition(), Vec3(0.0f));
    // 0.25 / 64 is about 0.0039, which is under the 0.01 rest limit. That is why the speed is the
    // same after four steps as after one and does not build up.
    EXPECT_NEAR(glm::length(body->velocity), 0.25f * kStep, 1e-6f);
    // Each later step damps that (below 0.01) to zero before the drift adds its own again.
    frames(3);
    EXPECT_NEAR(glm::length(body->velocity), 0.25f * kStep, 1e-6f);
    EXPECT_GT(glm::length(body->angularVelocity), 0.0f) << "it turns";
}

TEST_F(PropsTest, DampingTakesTwoPerCentAndTheSpringPullsBack) {
    build(true);
    frames(1);
    body->velocity = Vec3(1.0f, 0.0f, 0.0f);
    frames(1);
    // The prop is still at its origin when the step's forces are worked out, so the spring adds
    // nothing and damping alone gives 0.98.
    EXPECT_NEAR(body->velocity.x, 0.98f, 1e-5f);
    propObj->transform().setPosition(Vec3(2.0f, 0.0f, 0.0f));
    body->velocity = Vec3(0.0f);
    frames(1);  // spring: 0.5 per unit of distance, back toward the origin
    // Two units away gives a force of 1 toward the origin, which is 1/64 of speed after one step
    // on a unit mass. The velocity was zeroed first so that damping has no share in it.
    EXPECT_NEAR(body->velocity.x, -1.0f * kStep, 1e-5f);
}

// ---- pushes --------------------------------------------------------------------------------------------

TEST_F(PropsTest, APropInAZoneIsPushedEveryStepUntilItLeaves) {
    build(true, Vec3(1.0f, 0.0f, 0.0f));
    int enteredAt = -1, leftAt = -1;
    Vec3 leftFrom(0.0f);
    for (int frame = 1; frame <= 120; ++frame) {
        const int before = pushes;
        frames(1);
        if (pushes > before && enteredAt < 0) enteredAt = frame;
        // An empty list marks the frame of the exit. Waiting for a first push beforehand keeps the
        // empty list of the opening frame from counting as leaving.
        if (enteredAt >= 0 && zone->affected().empty() && leftAt < 0) {
            leftAt = frame;
            leftFrom = propObj->transform().position();
        }
    }
    ASSERT_GT(enteredAt, 0);
    ASSERT_GT(leftAt, enteredAt);
    EXPECT_EQ(enteredAt, 2) << "listed at the first step's enter, pushed from the next";
    // If pushes began in frame 2 and the prop left in frame 10, there would be 10 - 2 + 1 = 9 of
    // them.
    EXPECT_EQ(pushes, leftAt - enteredAt + 1) << "once per physics step while inside, the leaving one included";
    // Matched by its beginning only, because the distance at the end of the line grows as the prop
    // moves.
    EXPECT_EQ(countLogContaining("Repulsion applied from (1.00, 0.00, 0.00) with force 10. Distance from origin: ",
                                 engine::log::Level::Info),
              pushes);
    EXPECT_LOG("Repulsion applied from (1.00, 0.00, 0.00) with force 10. Distance from origin: 0");
    EXPECT_LT(leftFrom.x, -0.5f) << "pushed away from the zone's centre";
}

TEST_F(PropsTest, APropFarFromItsOriginIsNotPushed) {
    build(true, Vec3(5.0f, 0.0f, 0.0f));
    frames(1);
    body->isKinematic = true;  // held where it is put
    propObj->transform().setPosition(Vec3(5.0f, 0.0f, 0.0f));
    frames(10);
    // The zone still lists the prop; it is the distance from its own origin, here 5, that holds
    // back the push and its log line.
    EXPECT_EQ(zone->affected().size(), 1u);
    EXPECT_EQ(pushes, 0);
    EXPECT_EQ(countLogContaining("Repulsion applied"), 0);
}

TEST_F(PropsTest, TwoZonesPushTwicePerStep) {
    build(true, Vec3(1.0f, 0.0f, 0.0f));
    SceneObject* second = rt().activeScene()->createObject("Zone2");
    second->transform().setPosition(Vec3(-1.0f, 0.0f, 0.0f));
    auto* box = second->addComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = Vec3(3.0f);
    second->addComponent<ForceFieldZone>()->forceStrength = 4.0f;
    frames(2);  // enters, then one push from each
    EXPECT_EQ(pushes, 2);
    EXPECT_LOG("Repulsion applied from (1.00, 0.00, 0.00) with force 10. Distance from origin: 0");
    EXPECT_LOG("Repulsion applied from (-1.00, 0.00, 0.00) with force 4. Distance from origin: 0");
    // The zones sit on opposite sides, so their forces oppose each other: 10 toward negative x and
    // 4 toward positive x leave 6, or 6/64 of speed after one step.
    EXPECT_NEAR(body->velocity.x, -(10.0f - 4.0f) * kStep, 1e-5f);
}

TEST_F(PropsTest, DestroyedPropsAreDroppedFromTheZone) {
    build(true, Vec3(1.0f, 0.0f, 0.0f));
    frames(2);
    // Confirms the prop was listed, so that the empty list further down shows a removal.
    ASSERT_EQ(zone->affected().size(), 1u);
    rt().destroy(propObj);
    frames(4);
    EXPECT_TRUE(zone->affected().empty());
    EXPECT_TRUE(logTexts(engine::log::Level::Error).empty());
}

TEST_F(PropsTest, AnInactivePropLeftInTheZoneIsPassedOver) {
    build(true, Vec3(1.0f, 0.0f, 0.0f));
    frames(2);
    ASSERT_EQ(pushes, 1);
    propObj->setActive(false);  // its pair ends without an exit: it stays listed
    frames(10);
    EXPECT_EQ(zone->affected().size(), 1u);
    EXPECT_EQ(pushes, 1);
    EXPECT_TRUE(logTexts(engine::log::Level::Error).empty()) << "no refused return routines";
}

// ---- the way back --------------------------------------------------------------------------------------

TEST_F(PropsTest, TheGlideStartsAfterTheDelayRaisesItsListAndSnapsHome) {
    build(true);
    frames(1);
    const double pushedAt = rt().time();
    // Called directly, with the only zone far away, so this is the one push and the delay can be
    // timed from it.
    prop->ApplyRepulsionFrom(Vec3(1.0f, 0.0f, 0.0f), 50.0f);
    EXPECT_EQ(pushes, 1);
    EXPECT_LOG("Repulsion applied from (1.00, 0.00, 0.00) with force 50. Distance from origin: 0");
    frames(64);
    const Vec3 away = propObj->transform().position();
    EXPECT_LT(away.x, -0.3f);
    while (glides.empty() && rt().time() < 10.0) frames(1);
    ASSERT_EQ(glides.size(), 1u);
    // The wait is 2 s from the push, give or take one frame.
    EXPECT_NEAR(glides[0].time - pushedAt, 2.0, 1.0 / 64 + 1e-9);
    // The body is already kinematic and returning() already true when listeners run, so they see a
    // glide that has begun but not yet moved the prop.
    EXPECT_TRUE(glides[0].kinematic);
    EXPECT_TRUE(glides[0].returning);
    EXPECT_GT(glm::distance(glides[0].position, Vec3(0.0f)), 0.3f) << "raised before the prop moves back";
    EXPECT_EQ(body->velocity, Vec3(0.0f));
    // Each frame covers returnSpeed x frame time of the way left.
    const float before = fromOrigin();
    frames(1);
    // With a frame of 1/64 s a distance of 0.64 would shrink to 0.63.
    EXPECT_NEAR(fromOrigin(), before * (1.0f - 1.0f / 64.0f), 1e-4f);
    while (prop->returning() && rt().time() < 60.0) frames(1);
    // Steps that cover a share of the way left get ever smaller and would not land exactly, so
    // equality here depends on the final snap.
    EXPECT_EQ(propObj->transform().position(), Vec3(0.0f)) << "exactly home";
    EXPECT_FALSE(body->isKinematic);
    // Arriving home raises nothing further; the event belongs to the start of the glide.
    EXPECT_EQ(glides.size(), 1u);
}

TEST_F(PropsTest, AReturnDelayThatIsNotANumberStartsTheGlideAtTheNextFrame) {
    build(true);
    frames(1);
    // Ordered comparisons with NaN are false, so depending on how a wait is written it could end
    // at once or never. This pins the first outcome.
    prop->returnDelay = std::nanf("");
    prop->ApplyRepulsionFrom(Vec3(1.0f, 0.0f, 0.0f), 50.0f);
    frames(2);
    EXPECT_EQ(glides.size(), 1u);
    while (prop->returning() && rt().time() < 60.0) frames(1);
    EXPECT_EQ(propObj->transform().position(), Vec3(0.0f));
}

TEST_F(PropsTest, APropAlreadyHomeSnapsInTheFrameTheGlideStarts) {
    build(true);
    frames(1);
    // A push of zero force moves nothing but still starts the wait, so the glide begins with no
    // distance to cover.
    prop->ApplyRepulsionFrom(Vec3(1.0f, 0.0f, 0.0f), 0.0f);
    while (glides.empty() && rt().time() < 10.0) frames(1);
    ASSERT_EQ(glides.size(), 1u);
    // The snapshot shows the glide did start; the checks after it show that it also ended within
    // that frame.
    EXPECT_TRUE(glides[0].returning);
    EXPECT_FALSE(prop->returning()) << "made dynamic again in the same frame";
    EXPECT_FALSE(body->isKinematic);
    EXPECT_EQ(propObj->transform().position(), Vec3(0.0f));
}

TEST_F(PropsTest, AParkedColliderHoldsTheGlideAndIsTestedEveryHalfSecond) {
    build(true);
    frames(1);
    SceneObject* parked = blocker(Vec3(1.0f, 0.0f, 0.0f));
    prop->ApplyRepulsionFrom(Vec3(1.0f, 0.0f, 0.0f), 20.0f);
    // Five times the usual 2 s wait, so the delay alone cannot explain why no glide has started.
    runFor(10.0);
    EXPECT_TRUE(glides.empty());
    EXPECT_FALSE(prop->returning());
    parked->setActive(false);
    const double cleared = rt().time();
    while (glides.empty() && rt().time() < 20.0) frames(1);
    ASSERT_EQ(glides.size(), 1u);
    // The collider may go just after a test, so the glide can lag by up to one full interval of
    // 0.5 s.
    EXPECT_LE(glides[0].time - cleared, 0.5 + 1e-9);
}

TEST_F(PropsTest, APushDuringTheGlideEndsItAndStartsAFullWait) {
    build(true);
    frames(1);
    prop->ApplyRepulsionFrom(Vec3(1.0f, 0.0f, 0.0f), 50.0f);
    while (glides.empty() && rt().time() < 10.0) frames(1);
    // About 85% of the way is left after ten steps of 1/64, so the prop is well short of the snap.
    frames(10);
    ASSERT_TRUE(prop->returning());
    const double pushedAt = rt().time();
    prop->ApplyRepulsionFrom(Vec3(1.0f, 0.0f, 0.0f), 1.0f);
    // The glide ends inside the call itself, with no frame in between, and the body is dynamic
    // again so that forces can act on it.
    EXPECT_FALSE(prop->returning());
    EXPECT_FALSE(body->isKinematic);
    while (glides.size() < 2 && rt().time() < 20.0) frames(1);
    ASSERT_EQ(glides.size(), 2u);
    // Counted from the second push: neither the first wait nor the broken-off glide shortens it.
    EXPECT_NEAR(glides[1].time - pushedAt, 2.0, 1.0 / 64 + 1e-9);
}

TEST_F(PropsTest, AListenerThatPushesAsTheGlideStartsKeepsThePropFloating) {
    build(true);
    frames(1);
    // The push comes from inside the event, while the glide is being started. Zero force keeps the
    // push from adding movement that would blur the position check.
    prop->onReturnComplete.addListener([this] { prop->ApplyRepulsionFrom(Vec3(1.0f, 0.0f, 0.0f), 0.0f); });
    prop->ApplyRepulsionFrom(Vec3(1.0f, 0.0f, 0.0f), 50.0f);
    while (glides.empty() && rt().time() < 10.0) frames(1);
    const Vec3 at = propObj->transform().position();
    EXPECT_FALSE(prop->returning());
    EXPECT_FALSE(body->isKinematic);
    frames(1);
    // This is where one glide step would have put the prop; being anywhere else shows the glide
    // was given up.
    EXPECT_NE(propObj->transform().position(), engine::math::lerp(at, Vec3(0.0f), 1.0f / 64.0f)) << "no glide step";
}

}  // namespace
