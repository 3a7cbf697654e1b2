/*
 * Checks the blocks that move, turn, reparent, toggle or remove objects, by running a set number
 * of frames and comparing transforms with values worked out from the step size. Scenes are built
 * inside the start callback, and the components are driven afterwards through their methods or by
 * switching their objects on and off. Where the expected numbers depend on the step, the test
 * first swaps in a runtime with its own frame length. Events go into the shared trace, which shows
 * their order and that none is repeated.
 */
#include <gtest/gtest.h>

#include "blocks/ObjectAssingChild.hpp"
#include "blocks/ObjectMover.hpp"
#include "blocks/ObjectPositionPlayer.hpp"
#include "blocks/ObjectRotator.hpp"
#include "blocks/ObjectTeleporter.hpp"
#include "blocks/ObjectToTargetMover.hpp"
#include "blocks/ObjectsToggleActivation.hpp"
#include "blocks/RemoveObjectsWithSameName.hpp"
#include "blocks/ResetPosition.hpp"
#include "blocks_support.hpp"
#include "engine/physics.hpp"

using namespace engine;
using blocks_test::Trace;
using Strings = std::vector<std::string>;

namespace {

class Motion : public support::EngineTest {
protected:
    Trace trace;
    // Replaces the fixture's runtime with one of another frame length. Call it before startWith,
    // so that the scene is built in the new runtime. The old one is reset first because
    // make_unique alone would construct the new runtime while the old one still exists.
    void restart(double frameDelta) {
        RuntimeConfig config;
        config.frameDelta = frameDelta;
        rt_.reset();
        rt_ = std::make_unique<Runtime>(config);
    }
};

TEST_F(Motion, TheMoverOvershootsEachLimitByUnderOneStepBeforeTurning) {
    restart(1.0 / 60.0);
    ObjectMover* mover = nullptr;
    startWith([&](Scene& s) {
        auto* o = s.createObject("Mover");
        o->transform().setPosition(Vec3(2, 9.9f, 3));
        mover = o->addComponent<ObjectMover>();
    });
    auto y = [&] { return mover->transform().position().y; };
    frames(1);
    // One step is 5 / 60 = 0.083. From 9.9 the first step gives 9.983, still below the top at 10;
    // the second gives 10.067, past it, and only then does the direction turn.
    EXPECT_NEAR(y(), 9.983f, 1e-3f);
    frames(1);
    EXPECT_NEAR(y(), 10.067f, 1e-3f);
    EXPECT_FALSE(mover->goingUp());
    float lowest = y();
    // 150 steps cover 12.5 units. About 121 of them bring the mover from 10.067 to just below 0,
    // and the rest lead up again, so the turn at the bottom lies inside the loop.
    for (int i = 0; i < 150; ++i) {
        frames(1);
        lowest = std::min(lowest, y());
    }
    EXPECT_LT(lowest, 0.0f);
    EXPECT_GT(lowest, -5.0f / 60.0f);
    EXPECT_TRUE(mover->goingUp());
    EXPECT_EQ(mover->transform().position().x, 2.0f);

    mover->transform().setPosition(Vec3(0, 20, 0));  // above the top: one step up, then down
    frames(1);
    EXPECT_GT(y(), 20.0f);
    EXPECT_FALSE(mover->goingUp());
    const float before = y();
    frames(1);
    EXPECT_LT(y(), before);
}

TEST_F(Motion, AFallingBodyBelowMinHeightReappearsAtItsStartAtRestOncePerFall) {
    ResetPosition* reset = nullptr;
    RigidBody* body = nullptr;
    startWith([&](Scene& s) {
        auto* o = s.createObject("Box");
        o->transform().setPosition(Vec3(1, 2, 3));
        o->transform().setEulerAngles(Vec3(0, 45, 0));
        body = o->addComponent<RigidBody>();
        o->addComponent<BoxCollider>();
        reset = o->addComponent<ResetPosition>();
        trace.on(reset->onReset, "reset");
    });
    // Set after the start so that the body has a spin for the reset to clear; falling alone would
    // test the velocity only.
    body->angularVelocity = Vec3(0, 3, 0);
    // The 200 frames are an upper limit that keeps a reset that never comes from hanging the test.
    for (int i = 0; i < 200 && trace.items.empty(); ++i) frames(1);  // 12 m take about 1.56 s
    EXPECT_EQ(trace.count("reset"), 1);
    EXPECT_NEAR(rt().time(), 1.56, 0.05);
    EXPECT_EQ(body->velocity, Vec3(0.0f));
    EXPECT_EQ(body->angularVelocity, Vec3(0.0f));
    EXPECT_GT(reset->transform().position().y, 1.0f);
    // The second fall again takes about 1.56 s, so 1.7 s holds exactly one more reset; a third
    // would need about 3.1 s.
    runFor(1.7);
    EXPECT_EQ(trace.count("reset"), 2);
}

TEST_F(Motion, RemovingDuplicatesSparesInactiveOnesAndItsOwnObject) {
    SceneObject *a = nullptr, *b = nullptr, *c = nullptr, *self = nullptr;
    startWith([&](Scene& s) {
        a = s.createObject("Copia");
        b = s.createObject("Copia");
        b->setActive(false);
        c = s.createObject("Otro");
        self = s.createObject("Copia");
        // Kept inactive while the scene starts, so the removal runs at the setActive(true) below,
        // when the name is set and the references are taken.
        self->setActive(false);
        self->addComponent<RemoveObjectsWithSameName>()->objectName = "Copia";
    });
    // The references are taken before the removal because they test false once their object is
    // gone, whereas the raw pointer to a destroyed object could not be used.
    Ref<SceneObject> ra(a), rb(b), rc(c), rself(self);
    self->setActive(true);
    frames(1);
    EXPECT_FALSE(ra);
    EXPECT_TRUE(rb);
    EXPECT_TRUE(rc);
    EXPECT_TRUE(rself);
}

TEST_F(Motion, TheTargetMoverCoversAFractionPerFrameAndStopsOnce) {
    restart(1.0 / 50.0);
    ObjectToTargetMover* mover = nullptr;
    SceneObject *goal = nullptr, *other = nullptr;
    startWith([&](Scene& s) {
        goal = s.createObject("Goal");
        goal->transform().setPosition(Vec3(10, 0, 0));
        other = s.createObject("Other");
        other->transform().setPosition(Vec3(0, 0, 10));
        mover = s.createObject("Mover")->addComponent<ObjectToTargetMover>();
        trace.on(mover->OnStartMovement, "start");
        trace.on(mover->OnStopMovement, "stop");
        trace.on(mover->OnChangeTatget, "change");
    });
    mover->MoveToTarget();  // no target: nothing
    mover->SetTarget(&goal->transform());
    mover->MoveToTarget();
    frames(1);
    EXPECT_NEAR(mover->transform().position().x, 1.0f, 1e-5f);  // 10 % of the way
    frames(1);
    // Each frame covers a tenth of what is left, not of the whole way: 1 + 0.1 * 9 = 1.9.
    EXPECT_NEAR(mover->transform().position().x, 1.9f, 1e-5f);
    mover->SetTarget(&other->transform());  // the glide turns toward the new target
    // 3 s are 150 frames. The distance shrinks to 0.9 of itself per frame, so the roughly 10.2
    // units left fall below 0.1 after about 44 frames.
    runFor(3.0);
    EXPECT_LT(glm::distance(mover->transform().position(), Vec3(0, 0, 10)), 0.1f);
    // The request without a target left no entry, changing the target during the glide raised no
    // second start, and the many frames after arrival raised no second stop.
    EXPECT_EQ(trace.items, (Strings{"change", "start", "change", "stop"}));

    // With the target cleared the request has nothing to start, and a speed that is not a number
    // must not set the mover going either.
    mover->SetTarget(nullptr);
    mover->MoveToTarget();
    mover->speed = std::nanf("");
    frames(2);
    EXPECT_FALSE(mover->moving());
}

TEST_F(Motion, ReparentingNeverGoesUnderItselfOrItsOwnChild) {
    SceneObject *self = nullptr, *shelf = nullptr, *inner = nullptr;
    ObjectAssingChild* assign = nullptr;
    startWith([&](Scene& s) {
        shelf = s.createObject("Estante");
        shelf->transform().setPosition(Vec3(5, 0, 0));
        self = s.createObject("Etiqueta");
        self->transform().setPosition(Vec3(1, 1, 1));
        inner = s.createObject("Interior", self);
        self->setActive(false);
        assign = self->addComponent<ObjectAssingChild>();
        // Interior is a child of the object itself, so accepting it as father would close a loop
        // in the hierarchy. The request is refused with one error and no father is held.
        assign->fatherName = "Interior";
    });
    self->setActive(true);
    EXPECT_EQ(self->parentObject(), nullptr);
    EXPECT_FALSE(assign->father);
    EXPECT_EQ(logTexts(log::Level::Error).size(), 1u);

    assign->fatherName = "Estante";
    assign->resetPosition = false;
    assign->resetRotation = false;
    // The father is looked up on enabling, so the new name takes effect only after switching off
    // and on. This works because the refused attempt left no father held.
    self->setActive(false);
    self->setActive(true);
    EXPECT_EQ(self->parentObject(), shelf);
    // The shelf stands at (5, 0, 0), so keeping the world position means a local offset of (-4, 1,
    // 1).
    EXPECT_EQ(self->transform().position(), Vec3(1, 1, 1));  // kept on screen
    self->transform().setParent(nullptr);
    self->setActive(false);
    self->setActive(true);
    EXPECT_EQ(self->parentObject(), nullptr);  // held father: enabling does nothing more
    (void)inner;
}

TEST_F(Motion, SmallUtilitiesFollowTeleportToggleAndSpin) {
    SceneObject *player = nullptr, *a = nullptr, *b = nullptr, *spot = nullptr;
    ObjectPositionPlayer* follower = nullptr;
    ObjectsToggleActivation* toggle = nullptr;
    ObjectTeleporter* teleporter = nullptr;
    ObjectRotator* rotator = nullptr;
    startWith([&](Scene& s) {
        player = s.createObject("XR Origin");
        player->transform().setPosition(Vec3(1, 2, 3));
        player->transform().setEulerAngles(Vec3(0, 90, 0));
        follower = s.createObject("Follower")->addComponent<ObjectPositionPlayer>();
        follower->playerObjectName = "XR Origin";
        follower->distanceFromPlayerX = 1.0f;
        follower->distanceFromPlayerZ = -2.0f;
        follower->followPlayer = true;
        a = s.createObject("A");
        b = s.createObject("B");
        b->setActive(false);
        toggle = s.createObject("Toggle")->addComponent<ObjectsToggleActivation>();
        spot = s.createObject("Spot");
        spot->transform().setPosition(Vec3(7, 0, 7));
        teleporter = s.createObject("Traveller")->addComponent<ObjectTeleporter>();
        rotator = s.createObject("Spinner")->addComponent<ObjectRotator>();
    });
    rotator->transform().setEulerAngles(Vec3(0, 10, 0));
    frames(1);
    // The distances are subtracted from the player's position: x = 1 - 1 = 0 and z = 3 - (-2) = 5.
    // The player's turn of 90 degrees plays no part.
    EXPECT_EQ(follower->transform().position(), Vec3(0, 2, 5));  // along the world axes

    toggle->ToggleObject(a);
    toggle->ToggleObject(b);
    toggle->ToggleObject(a);
    toggle->ToggleObject(nullptr);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());

    teleporter->transform().setEulerAngles(Vec3(0, 30, 0));
    teleporter->Teleport(&spot->transform());
    teleporter->Teleport(nullptr);
    // Read after the null call as well, which must leave the object where the first call put it.
    EXPECT_EQ(teleporter->transform().position(), Vec3(7, 0, 7));
    EXPECT_NEAR(teleporter->transform().eulerAngles().y, 30.0f, 1e-3f);

    runFor(1.0);  // 65 frames of 50 degrees per second, the first one with the start
    EXPECT_NEAR(rotator->transform().eulerAngles().y, 10.0f + 50.0f * 65.0f / 64.0f, 1e-2f);
    rotator->setEnabled(false);
    // Switching off returns the object to the 10 degrees it had before its first frame, dropping
    // the turn made since.
    EXPECT_NEAR(rotator->transform().eulerAngles().y, 10.0f, 1e-3f);
    rotator->setEnabled(true);
    runFor(1.0);
    // 64 frames this time, without the extra starting one: 10 + 50 = 60.
    EXPECT_NEAR(rotator->transform().eulerAngles().y, 60.0f, 1e-2f);
}

}  // namespace
