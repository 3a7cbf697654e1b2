/*
 * Runs single props in small scenes: a blade that switches objects off, a video setter, a lid that
 * reports its angle, an object that follows a target, one that stops at walls, and a logger of
 * hover and grab states. Tests move transforms, hands or states from outside and then advance
 * frames, since most of these components react in their per-frame update or in contact callbacks.
 * Fixtures keep pointers to the scene's components and counters fed by listeners. Table tests
 * build a new runtime per case, so no state carries over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dressing/m3/bladeMachine.hpp"
#include "dressing/m7/SetVideosm7.hpp"
#include "dressing/m7/TapaM7CaredonAP2.hpp"
#include "dressing/m8/GrabFreeTransformerWithFollow.hpp"
#include "dressing/m8/LockPositionOnCollision.hpp"
#include "dressing/m8/positiontest.hpp"
#include "engine/audio.hpp"
#include "engine/input.hpp"
#include "engine/physics.hpp"
#include "fixture.hpp"

using namespace engine;

namespace {

// A quaternion and its negative describe the same rotation, so the absolute value of the dot
// product is compared with 1.
void expectPose(const Transform& t, const Transform& target) {
    EXPECT_NEAR(glm::distance(t.position(), target.position()), 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(glm::dot(t.rotation(), target.rotation())), 1.0f, 1e-5f);
}

// Counts a video player's end notifications.
class VideoEnds : public Behaviour {
    ENGINE_COMPONENT(VideoEnds, Behaviour)
public:
    int count = 0;
    // Takes the player to match the signature of the notification it is added to; which player
    // ended does not matter for the count.
    void onEnd(VideoPlayer*) { ++count; }
};
void VideoEnds::describe(TypeBuilder<VideoEnds>&) {}

class Props : public support::EngineTest {
protected:
    void fresh() {
        // The old runtime is destroyed before the new one is built. Assigning directly would
        // create the second while the first still existed.
        rt_.reset();
        RuntimeConfig config;
        config.frameDelta = kFrame;
        rt_ = std::make_unique<Runtime>(config);
    }
};

// ---- the blade ---------------------------------------------------------------------------------

TEST_F(Props, BladeSwitchesOffTaggedObjectsOnly) {
    rt().declareTag("Venda");
    SceneObject *tagged = nullptr, *other = nullptr;
    startWith([&](Scene& s) {
        auto* blade = s.createObject("Cuchilla");
        // The blade stays at the origin as a trigger, so objects can overlap it instead of being
        // blocked.
        blade->addComponent<BoxCollider>()->isTrigger = true;
        blade->addComponent<bladeMachine>()->tagToDeactivate = "Venda";
        tagged = s.createObject("Venda");
        other = s.createObject("Gasa");
        for (SceneObject* o : {tagged, other}) {
            o->addComponent<SphereCollider>()->radius = 0.1f;
            // Kinematic bodies move only when the test sets their position, so each contact
            // happens at a known step.
            o->addComponent<RigidBody>()->isKinematic = true;
            // Three units away from the blade, so nothing touches it until the test moves
            // something.
            o->transform().setPosition(Vec3(3.0f, 0.0f, 0.0f));
        }
        tagged->setTag("Venda");
    });
    frames(2);
    // The untagged object goes first, so its survival is checked before the tagged one arrives at
    // the same spot.
    other->transform().setPosition(Vec3(0.0f));
    frames(3);
    EXPECT_TRUE(other->activeSelf()) << "another tag passes through";
    tagged->transform().setPosition(Vec3(0.0f));
    frames(2);
    EXPECT_FALSE(tagged->activeSelf());
    // The blade switches off the object that touched it, not itself.
    EXPECT_TRUE(rt().find("Cuchilla"));
}

// ---- moment 7's video --------------------------------------------------------------------------

TEST_F(Props, VideoSetsTheClipPlaysItAndSetsItsLooping) {
    SetVideosm7* video = nullptr;
    VideoPlayer* player = nullptr;
    VideoEnds* ends = nullptr;
    startWith([&](Scene& s) {
        auto* screen = s.createObject("Pantalla");
        player = screen->addComponent<VideoPlayer>();
        video = screen->addComponent<SetVideosm7>();
        video->player = Ref<VideoPlayer>(player);
        ends = screen->addComponent<VideoEnds>();
        // Counts each time the player reaches the clip's end, which separates real loops from a
        // clip that merely keeps playing.
        player->loopPointReached.add(ends, &VideoEnds::onEnd);
    });
    frames(1);
    auto clip = std::make_shared<VideoClip>("apertura", 1.0);
    // A button binds both operations with constants, as designers do.
    EventList<> button;
    // A failed bind, for example after an operation is renamed, stops the test here; otherwise the
    // button would raise nothing and the later checks would mislead.
    ASSERT_TRUE(button.bind(video, "SetLoopVideoPlayer", Arg::of(true)));
    ASSERT_TRUE(button.bind(video, "SetVideo", Arg::ofAsset(clip)));
    button.raise();
    EXPECT_EQ(player->clip(), clip);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(player->loop);
    // The clip lasts 1.0, so 2.5 seconds pass its end at 1.0 and 2.0, and the player is then
    // halfway through its third pass.
    runFor(2.5);
    EXPECT_EQ(ends->count, 2);
    EXPECT_TRUE(player->isPlaying());

    video->SetLoopVideoPlayer(false);
    // With looping switched off mid-pass, the third pass still finishes, which gives the third
    // notification, and then playback stops.
    runFor(1.0);
    EXPECT_EQ(ends->count, 3);
    EXPECT_FALSE(player->isPlaying());

    // Another clip restarts from its beginning.
    auto other = std::make_shared<VideoClip>("cierre", 4.0);
    video->SetVideo(other);
    frames(1);
    EXPECT_EQ(player->clip(), other);
    EXPECT_TRUE(player->isPlaying());
    // One frame has passed, so the time is small but need not be zero; a start in the middle of
    // the clip would exceed the limit.
    EXPECT_LT(player->time(), 0.1);

    // No clip: nothing plays. No player: nothing happens.
    video->SetVideo(nullptr);
    // The second clip was still playing, so this shows that a null clip stops playback and does
    // not leave the old one running.
    EXPECT_FALSE(player->isPlaying());
    video->player = {};
    video->SetVideo(clip);
    video->SetLoopVideoPlayer(true);
    // Looping was switched off earlier and must stay so: with the reference cleared, the call no
    // longer reaches this player.
    EXPECT_FALSE(player->loop);
    EXPECT_TRUE(logTexts(log::Level::Error).empty());
}

// ---- the lid -----------------------------------------------------------------------------------

// A box (the container, turned as a whole) holding the lid's hinge; the lid is grabbed through a
// one-hand rotate transformer that turns the hinge.
class Lid : public Props {
protected:
    SceneObject* box = nullptr;
    Transform* hinge = nullptr;
    OneHandRotateTransformer* rotate = nullptr;
    Grabbable* grab = nullptr;
    TapaM7CaredonAP2* lid = nullptr;
    // Raised by the listener added in boot, so it also counts a raise in the very first frame.
    int reached = 0;

    // The defaults describe the usual lid: axis 1 (up), a trigger at 90 degrees, one raise per
    // entry and a hinge inside a box. In the tests below, axis 0 is right and axis 2 is forward.
    void boot(int axis = 1, float triggerAngle = 90.0f, bool onlyOnce = true, bool withParent = true) {
        // Table tests boot the same fixture several times, so the count must start again at zero.
        reached = 0;
        startWith([=, this](Scene& s) {
            if (withParent) {
                box = s.createObject("Caja");
                box->transform().setPosition(Vec3(0.0f, 1.0f, 2.0f));
            }
            // Without a box the hinge becomes a root object, the case in which the angle has no
            // parent to be measured against.
            auto* hingeObj = s.createObject("Bisagra", withParent ? box : nullptr);
            hinge = &hingeObj->transform();
            auto* lidObj = s.createObject("Tapa", hingeObj);
            lidObj->transform().setLocalPosition(Vec3(0.0f, 0.0f, 0.3f));
            rotate = lidObj->addComponent<OneHandRotateTransformer>();
            // The lid reads its angle from the transformer's pivot, so turning the hinge is
            // enough; the lid object itself need not be touched.
            rotate->pivot = Ref<Transform>(hinge);
            rotate->rotationAxis = axis;
            grab = lidObj->addComponent<Grabbable>();
            lid = lidObj->addComponent<TapaM7CaredonAP2>();
            lid->rotateTransformer = Ref<OneHandRotateTransformer>(rotate);
            lid->triggerAngle = triggerAngle;
            lid->onlyOnce = onlyOnce;
            lid->OnRotationReached.addListener([this] { ++reached; });
        });
        frames(1);
    }
    // Turns the hinge about the transformer's own axis.
    void turn(float degrees, Vec3 axis = Vec3(0, 1, 0)) {
        // Sets the angle from rest and does not add to the last one: turn(45) followed by turn(90)
        // ends at 90. The frame lets the lid measure it.
        hinge->setLocalRotation(math::angleAxis(degrees, axis));
        frames(1);
    }
};

// The window reaches one degree to each side of the target, limits excluded. With onlyOnce, a
// raise blocks further ones until the angle has left the window.
TEST_F(Lid, RaisesOnceEachTimeTheAngleEntersTheWindow) {
    struct Case {
        const char* name;
        bool onlyOnce;
        float target;
        std::vector<float> angles;
        std::vector<int> reachedAfter;
    };
    // In the first row, 89.5 enters and counts, 90.2 is still inside, 92.0 leaves, 90.0 counts
    // again, 91.5 leaves and 89.2 counts a third time. Angles are signed within half a turn: 330
    // reads as -30 and stays inside that window, while 200 reads as -160 and so never meets a
    // target of 200.
    const std::vector<Case> table = {
        {"once while held there, again after leaving", true, 90.0f,
         {45.0f, 89.5f, 89.5f, 90.2f, 92.0f, 90.0f, 91.5f, 89.2f}, {0, 1, 1, 1, 1, 2, 2, 3}},
        {"every frame inside the window", false, 90.0f, {89.5f, 90.0f, 90.9f, 91.1f, 90.5f}, {1, 2, 3, 3, 4}},
        {"the window is open on both sides", true, 90.0f, {89.0f, 91.0f, 88.99f}, {0, 0, 0}},
        {"a turn the other way is negative", true, -30.0f, {30.0f, -30.0f, 330.0f}, {0, 1, 1}},
        {"200 degrees is never reached", true, 200.0f, {170.0f, 180.0f, 200.0f, 260.0f}, {0, 0, 0, 0}},
        {"half a turn", true, 180.0f, {179.5f, 180.0f}, {1, 1}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        // Order matters: the new runtime must exist before boot builds the scene in it.
        fresh();
        boot(1, c.target, c.onlyOnce);
        std::vector<int> seen;
        for (float a : c.angles) {
            turn(a);
            // Recorded after each angle, so a failure shows at which step the count went wrong and
            // not just the final total.
            seen.push_back(reached);
        }
        EXPECT_EQ(seen, c.reachedAfter);
    }
}

TEST_F(Lid, TheAngleIsMeasuredAgainstThePivotsParent) {
    boot();
    // The box turns by the trigger angle, so a measurement in world space would raise here.
    // Against the parent, the hinge is still at 0.
    box->transform().setEulerAngles(Vec3(0.0f, 90.0f, 0.0f));
    frames(2);
    EXPECT_EQ(reached, 0) << "turning the whole box does not open the lid";
    turn(90.0f);
    EXPECT_EQ(reached, 1);
    EXPECT_NEAR(lid->currentAngle(), 90.0f, 1e-3f);
}

// The angle is taken from where the hinge's forward direction points. A turn about that same
// direction leaves it in place, so the measured angle stays 0 however far the hinge turns.
TEST_F(Lid, AboutTheForwardAxisTheAngleStaysZero) {
    boot(2, 90.0f);
    turn(90.0f, Vec3(0, 0, 1));
    EXPECT_EQ(reached, 0);
    EXPECT_NEAR(lid->currentAngle(), 0.0f, 1e-3f);
    fresh();
    // With a target of 0.5, the constant angle 0 lies inside the window from the first frame on.
    // It counts once and the later turn adds nothing.
    boot(2, 0.5f);
    turn(90.0f, Vec3(0, 0, 1));
    EXPECT_EQ(reached, 1);
}

TEST_F(Lid, AboutTheRightAxis) {
    boot(0, 90.0f);
    // Turning +90 about X brings forward down: the angle's sign follows the axis.
    turn(90.0f, Vec3(1, 0, 0));
    EXPECT_NEAR(lid->currentAngle(), 90.0f, 1e-3f);
    EXPECT_EQ(reached, 1);
}

TEST_F(Lid, APivotWithoutAParentIsMeasuredInTheWorld) {
    // No box is created, so the box pointer is null in this test and only the hinge may be used.
    boot(1, 90.0f, true, false);
    turn(90.0f);
    EXPECT_EQ(reached, 1);
    EXPECT_TRUE(logTexts(log::Level::Error).empty());
}

TEST_F(Lid, TurnedByHandThroughTheToolkit) {
    boot();
    // The hinge turns in place, so its position can be read once and used as the centre of the
    // hand's path.
    const Vec3 pivot = hinge->position();
    // Grabbed 0.3 along Z from the hinge, where the lid sits; this is the hand's position at angle
    // 0.
    grab->grab(pivot + Vec3(0.0f, 0.0f, 0.3f));
    for (float a : {30.0f, 60.0f, 85.0f, 90.0f, 90.0f, 90.0f}) {
        const float r = glm::radians(a);
        // The hand moves on a circle about the up axis: 0 degrees is the grab point on Z and 90
        // degrees lies on X. At 85 the lid is still below the window, which opens above 89.
        grab->moveHand(pivot + Vec3(0.3f * std::sin(r), 0.0f, 0.3f * std::cos(r)));
        frames(1);
    }
    // Staying at 90 for several frames must not add raises, and it lets the lid catch up if it
    // reads the hinge before the toolkit has turned it.
    frames(1);
    EXPECT_NEAR(lid->currentAngle(), 90.0f, 1e-2f);
    EXPECT_EQ(reached, 1);
    grab->release();
}

// The second half destroys the lid from inside its own raise. The lid must not use itself
// afterwards in a way that logs or raises again.
TEST_F(Lid, WithoutATransformerNothingHappensAndListenersMayRemoveTheLid) {
    boot();
    lid->rotateTransformer = {};
    turn(90.0f);
    EXPECT_EQ(reached, 0);
    lid->rotateTransformer = Ref<OneHandRotateTransformer>(rotate);
    lid->OnRotationReached.addListener([this] { rt().destroy(&lid->sceneObject()); });
    // The hinge was left at 90, so it first moves out of the window; the next turn is then a real
    // entry.
    turn(45.0f);
    turn(90.0f);
    frames(2);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(rt().find("Tapa"), nullptr);
    // Checked at debug level, so even a quiet skip message would fail the test.
    EXPECT_TRUE(logTexts(log::Level::Debug).empty());
}

// ---- grab and follow -----------------------------------------------------------------------------

class Follow : public Props {
protected:
    Transform* target = nullptr;
    Grabbable* grab = nullptr;
    GrabFreeTransformerWithFollow* follow = nullptr;

    // Without a Grabbable, nothing initialises the transformer, and grab stays null.
    void boot(bool withGrabbable = true) {
        startWith([=, this](Scene& s) {
            target = &s.createObject("Destino")->transform();
            // Target and item start apart, so reaching the target's pose has to be the
            // transformer's work.
            target->setPosition(Vec3(1.0f, 1.0f, 1.0f));
            auto* item = s.createObject("Aposito");
            item->transform().setPosition(Vec3(-2.0f, 0.0f, 0.0f));
            follow = item->addComponent<GrabFreeTransformerWithFollow>();
            follow->_followTarget = Ref<Transform>(target);
            if (withGrabbable) grab = item->addComponent<Grabbable>();
        });
    }
};

TEST_F(Follow, TheGrabbedObjectStaysOnItsTargetHeldOrNot) {
    boot();
    frames(1);  // the toolkit hands the grabbable over when it starts
    ASSERT_EQ(follow->grabbableTransform(), &grab->transform());
    expectPose(grab->transform(), *target);

    // Position and rotation both change, since following covers the whole pose.
    target->setPosition(Vec3(0.0f, 2.0f, 0.5f));
    target->setEulerAngles(Vec3(10.0f, 45.0f, 0.0f));
    frames(1);
    expectPose(grab->transform(), *target);

    // The hand takes hold far from the target and keeps moving along Z while the target moves
    // along X. An object that followed the hand even partly would drift off the target's pose.
    grab->grab(Vec3(5.0f, 5.0f, 5.0f));
    for (int i = 0; i < 5; ++i) {
        target->translate(Vec3(0.1f, 0.0f, 0.0f), Space::World);
        grab->moveHand(Vec3(5.0f, 5.0f, 5.0f + static_cast<float>(i)));
        frames(1);
        expectPose(grab->transform(), *target);
    }
    grab->release();
    target->setPosition(Vec3(-1.0f, 0.0f, 0.0f));
    frames(1);
    expectPose(grab->transform(), *target);

    // Without its target it stays where it is.
    follow->_followTarget = {};
    // Moved by hand after the target is cleared; over the next two frames the transformer must not
    // pull it back to the old target.
    grab->transform().setPosition(Vec3(9.0f, 0.0f, 0.0f));
    frames(2);
    EXPECT_EQ(grab->transform().position(), Vec3(9.0f, 0.0f, 0.0f));
}

TEST_F(Follow, UntilTheToolkitInitialisesItNothingMoves) {
    // Three frames pass with a valid target but no Grabbable, so the item staying at -2 is due to
    // the missing initialisation.
    boot(false);
    frames(3);
    EXPECT_EQ(follow->grabbableTransform(), nullptr);
    EXPECT_EQ(follow->transform().position(), Vec3(-2.0f, 0.0f, 0.0f));
    // The grabbable destroyed later: the transformer writes nothing more.
    grab = follow->sceneObject().addComponent<Grabbable>();
    // A Grabbable added later starts in this frame and hands itself over; following begins in the
    // same frame.
    frames(1);
    expectPose(follow->transform(), *target);
    rt().destroy(&follow->sceneObject());
    frames(2);
    EXPECT_TRUE(logTexts(log::Level::Debug).empty());
}

// ---- locked on collision ----------------------------------------------------------------------

class Lock : public Props {
protected:
    SceneObject* item = nullptr;
    LockPositionOnCollision* lock = nullptr;

    // The default start is well to the left of both walls, free of contact.
    void boot(Vec3 start = Vec3(-2.0f, 0.0f, 0.0f)) {
        startWith([=, this](Scene& s) {
            for (float x : {0.0f, 0.3f}) {
                auto* wall = s.createObject("Pared");
                wall->transform().setPosition(Vec3(x, 0.0f, 0.0f));
                // Walls 0.2 thick centred at 0 and 0.3 cover x from -0.1 to 0.1 and from 0.2 to
                // 0.4. With a radius of 0.1, the item meets the first one near x = -0.2.
                wall->addComponent<BoxCollider>()->size = Vec3(0.2f, 2.0f, 2.0f);
            }
            item = s.createObject("Tijeras");
            item->addComponent<SphereCollider>()->radius = 0.1f;
            item->addComponent<RigidBody>()->isKinematic = true;
            item->transform().setPosition(start);
            lock = item->addComponent<LockPositionOnCollision>();
        });
    }
};

// The item may move as long as nothing touches it, and its last free position is remembered. On
// contact it goes back there, which ends the contact and releases it.
TEST_F(Lock, PushedIntoAWallItIsPutBackWhereItLastWasFree) {
    boot();
    frames(2);
    // A hand pushes it towards the wall a little each frame.
    std::vector<Vec3> free;
    // Kept apart from the item's own position, because the component may move the item back; the
    // hand's path goes on regardless.
    Vec3 pushed(-0.5f, 0.0f, 0.0f);
    // From -0.5 in steps of 0.02, contact comes after about 15 steps; the limit of 40 merely ends
    // the loop if it never does.
    for (int i = 0; i < 40 && !lock->isColliding(); ++i) {
        pushed.x += 0.02f;
        item->transform().setPosition(pushed);
        frames(1);
        if (!lock->isColliding()) free.push_back(item->transform().position());
    }
    ASSERT_TRUE(lock->isColliding());
    // Also protects the next check, since back() on an empty vector is undefined.
    ASSERT_FALSE(free.empty());
    EXPECT_EQ(item->transform().position(), free.back()) << "back where it was in the last frame without contact";
    EXPECT_EQ(lock->lastPosition(), free.back());
    // Put back, it leaves the contact, and moves freely again.
    frames(2);
    EXPECT_FALSE(lock->isColliding());
    item->transform().setPosition(Vec3(-1.5f, 0.0f, 0.0f));
    frames(1);
    EXPECT_EQ(item->transform().position(), Vec3(-1.5f, 0.0f, 0.0f));
}

// With no free frame before the first contact, the remembered position must come from the start
// pose. The height of 0.5 tells that pose apart from a default of zero.
TEST_F(Lock, StartedInsideAWallItStaysAndTheFirstExitFreesIt) {
    const Vec3 start(0.1f, 0.5f, 0.0f);  // inside the first wall
    boot(start);
    frames(3);
    EXPECT_TRUE(lock->isColliding());
    // Still inside the first wall, so this move is undone while the lock holds.
    item->transform().setPosition(Vec3(0.05f, 0.5f, 0.0f));
    frames(1);
    EXPECT_EQ(item->transform().position(), start) << "held where it started, not at the origin";

    // The second wall comes and goes: its exit frees the object although the first still touches.
    SceneObject* wall = nullptr;
    rt().forEachObject([&](SceneObject& o) {
        // Both walls have the same name, so the position picks the one at 0.3.
        if (o.name() == "Pared" && o.transform().position().x > 0.2f) wall = &o;
        return true;
    });
    ASSERT_NE(wall, nullptr);
    // At 0.25 the wall reaches down to 0.15, while the item at 0.1 reaches up to 0.2, so the two
    // overlap.
    wall->transform().setPosition(Vec3(0.25f, 0.5f, 0.0f));
    frames(3);
    EXPECT_TRUE(lock->isColliding());
    wall->transform().setPosition(Vec3(3.0f, 0.0f, 0.0f));
    frames(3);
    EXPECT_FALSE(lock->isColliding());
    // The item still overlaps the first wall here, but that contact began earlier and does not
    // begin again, so the move stands.
    item->transform().setPosition(Vec3(0.05f, 0.5f, 0.0f));
    frames(2);
    EXPECT_EQ(item->transform().position(), Vec3(0.05f, 0.5f, 0.0f));
}

// ---- the hover and grab log ------------------------------------------------------------------------

TEST_F(Props, InteractableTransitionsAreWrittenToTheLog) {
    InteractableView* view = nullptr;
    positiontest* watcher = nullptr;
    startWith([&](Scene& s) {
        auto* item = s.createObject("Item");
        view = item->addComponent<InteractableView>();
        watcher = s.createObject("Watcher")->addComponent<positiontest>();
        watcher->_interactableView = Ref<Component>(view);
    });
    frames(1);
    using S = InteractableState;
    struct Step {
        S to;
        const char* logged;  // nullptr: nothing
    };
    // Rows run in order, and each starts from the state the row before it reached. Only steps
    // between neighbours in Normal, Hover and Select are logged; the direct jump from Normal to
    // Select, and changes into or out of Disabled, write nothing.
    const std::vector<Step> steps = {
        {S::Hover, "Hover"},         {S::Select, "Agarrado"}, {S::Hover, "No Agarrado"}, {S::Normal, "No Hover"},
        {S::Select, nullptr},        {S::Normal, nullptr},    {S::Disabled, nullptr},     {S::Hover, nullptr},
        {S::Disabled, nullptr},      {S::Normal, nullptr},
    };
    for (const Step& st : steps) {
        // Emptied before each change, so the comparison sees just this step's text and a doubled
        // message would fail.
        clearLog();
        view->setState(st.to);
        std::vector<std::string> expected;
        if (st.logged) expected.push_back(st.logged);
        EXPECT_EQ(logTexts(log::Level::Info), expected) << static_cast<int>(st.to);
    }

    // Switched off it stops listening; on again it listens once.
    watcher->setEnabled(false);
    clearLog();
    // Changes state while the watcher is off; the view is then in Hover, so the later Select is a
    // transition that gets logged.
    view->setState(S::Hover);
    EXPECT_TRUE(logTexts(log::Level::Info).empty());
    watcher->setEnabled(true);
    view->setState(S::Select);
    // A count of 1 shows that re-enabling did not leave two subscriptions side by side.
    EXPECT_EQ(countLog("Agarrado"), 1);
}

// The field accepts a plain Component, so a collider can be assigned; the watcher must find that
// it is no InteractableView and keep none.
TEST_F(Props, AnObjectThatIsNoInteractableIsNotWatched) {
    positiontest* watcher = nullptr;
    startWith([&](Scene& s) {
        auto* item = s.createObject("Item");
        watcher = s.createObject("Watcher")->addComponent<positiontest>();
        watcher->_interactableView = Ref<Component>(item->addComponent<BoxCollider>());
    });
    frames(1);
    EXPECT_EQ(watcher->view(), nullptr);
    // Deactivating runs the unsubscribing path with no view to unsubscribe from, which must pass
    // without an error.
    watcher->sceneObject().setActive(false);
    EXPECT_TRUE(logTexts(log::Level::Error).empty());
}

TEST_F(Props, GrabbingAHoveredObjectThroughTheToolkit) {
    Grabbable* grab = nullptr;
    startWith([&](Scene& s) {
        auto* item = s.createObject("Item");
        grab = item->addComponent<Grabbable>();
        // A Grabbable is accepted as the watched view, and the watcher sits on the same object.
        item->addComponent<positiontest>()->_interactableView = Ref<Component>(grab);
    });
    frames(1);
    grab->setState(InteractableState::Hover);
    grab->grab();
    // Releasing returns the state to Hover and not to Normal, so "No Agarrado" comes before "No
    // Hover".
    grab->release();
    grab->setState(InteractableState::Normal);
    EXPECT_EQ(logTexts(log::Level::Info), (std::vector<std::string>{"Hover", "Agarrado", "No Agarrado", "No Hover"}));
    // The watched object destroyed: unsubscribing on the way out is skipped quietly.
    rt().destroy(grab);
    frames(1);
    grab = nullptr;
    // The watcher goes last, after its view is gone, so its cleanup runs against a reference to a
    // destroyed component.
    rt().destroy(rt().find("Item"));
    frames(1);
}

}  // namespace
