/*
 * Checks two components: one that carries an object around a target on a circle, and a button that
 * is touched and released, with a sound, a hover object and two event lists. Each fixture's
 * build() makes a small scene. The orbit tests then step frames and compare angle and position
 * with values worked out by hand, while the button tests mostly call its operations directly and
 * read the recorder, the sound history and the hover's active state. A last test fixes the field
 * and operation names.
 */
#include "bubbles/WhirlpoolOrbit.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "bubble_support.hpp"
#include "bubbles/BubbleBehaviour.hpp"
#include "fixture.hpp"

namespace {

using engine::SceneObject;
using engine::Vec3;

// Stands in for the tweened state animator: its animated hide is noted and ends hidden.
class TweenStateAnimator : public engine::Behaviour {
    // The class is local to these tests, so the button cannot know its type. It has to reach the
    // hide through the operation name registered in describe().
    ENGINE_COMPONENT(TweenStateAnimator, engine::Behaviour)
public:
    int hides = 0;
    // When false, a hide is counted but refused, which separates asking for the hide from the
    // object being hidden.
    bool mayHide = true;
    void AnimateDisable() {
        ++hides;
        if (mayHide) sceneObject().setActive(false);
    }
};
void TweenStateAnimator::describe(engine::TypeBuilder<TweenStateAnimator>& b) {
    b.op("AnimateDisable", &TweenStateAnimator::AnimateDisable);
}

class OrbitTest : public bubbletest::Test {
protected:
    WhirlpoolOrbit* orbit = nullptr;
    SceneObject* centre = nullptr;

    // The centre is made in either case; without withTarget it is just not assigned, which leaves
    // the orbit with no target.
    void build(Vec3 centreAt, Vec3 own, bool withTarget = true) {
        startWith([&, centreAt, own, withTarget](engine::Scene& s) {
            centre = s.createObject("Centre");
            centre->transform().setPosition(centreAt);
            SceneObject* o = s.createObject("Whirl");
            o->transform().setPosition(own);
            orbit = o->addComponent<WhirlpoolOrbit>();
            if (withTarget) orbit->target = &centre->transform();
        });
    }
    Vec3 at() const { return orbit->transform().position(); }
};

// The offset of (3, 4) from the centre has length 5, the default orbit distance, so the object is
// on its circle from the start. The bearing is atan2(4, 3), about 53.13 degrees.
TEST_F(OrbitTest, StaysOnTheCircleAtItsStartingBearingAndTurnsSteadily) {
    build(Vec3(1.0f, 0.0f, 1.0f), Vec3(4.0f, 2.0f, 5.0f));  // 3 along X, 4 along Z: about 53.13 degrees
    frames(1);
    // At 10 degrees a second, one frame adds 10/64 of a degree.
    EXPECT_NEAR(orbit->angle(), 53.130102f + 10.0f / 64.0f, 1e-3f);
    runFor(9.0 - kFrame);
    EXPECT_NEAR(orbit->angle(), 53.130102f + 90.0f, 1e-2f);
    for (int i = 0; i < 3; ++i) {
        // 97 frames turn it by about 15 degrees, so the radius is checked at three different
        // bearings. The height stays the object's own 2, not the centre's 0.
        frames(97);
        const Vec3 p = at();
        EXPECT_NEAR(std::hypot(p.x - 1.0f, p.z - 1.0f), 5.0f, 1e-4f);
        EXPECT_FLOAT_EQ(p.y, 2.0f);
    }
    runFor(36.0);  // a full turn more: the angle stays within one turn
    // Unwrapped, the angle would be about 53 + 90 + 45 + 360 = 548 degrees by now.
    EXPECT_LT(std::fabs(orbit->angle()), 360.0f);
}

// With no offset from the target there is no bearing to take, so the angle starts at 0, on the +X
// side. Speed 0 then holds the angle, and later moves come from the target alone.
TEST_F(OrbitTest, ACentredObjectStartsAtPlusXAndAMovingTargetCarriesTheCircle) {
    build(Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 3.0f, 0.0f));
    orbit->orbitSpeed = 0.0f;
    frames(1);
    EXPECT_NEAR(at().x, 5.0f, 1e-5f);
    EXPECT_NEAR(at().z, 0.0f, 1e-5f);
    centre->transform().setPosition(Vec3(10.0f, -4.0f, 20.0f));
    frames(1);
    EXPECT_NEAR(at().x, 15.0f, 1e-4f);
    EXPECT_NEAR(at().z, 20.0f, 1e-4f);
    // Only X and Z follow the target: the height stays at 3 although the target went down to -4.
    EXPECT_FLOAT_EQ(at().y, 3.0f);
    // A negative speed runs through negative angles; a speed that is no number leaves it put.
    orbit->orbitSpeed = -720.0f;
    // -720 degrees a second for 0.75 s is -540, which wraps to about -180: the sign is kept and
    // the angle is not moved into 0 to 360.
    runFor(0.75);
    EXPECT_LT(orbit->angle(), 0.0f);
    EXPECT_GT(orbit->angle(), -360.0f);
    const Vec3 before = at();
    orbit->orbitSpeed = std::numeric_limits<float>::quiet_NaN();
    frames(3);
    EXPECT_EQ(at(), before);
    orbit->orbitSpeed = 10.0f;
    // An endless distance is refused like a speed that is no number: the object keeps its last
    // good place.
    orbit->orbitDistance = std::numeric_limits<float>::infinity();
    frames(3);
    EXPECT_EQ(at(), before);
}

TEST_F(OrbitTest, NoTargetOrALostOneIsAnErrorAndTheOrbitStops) {
    build(Vec3(0.0f), Vec3(1.0f, 0.0f, 1.0f), false);
    frames(3);
    // Three frames but a single error, because the orbit switches itself off when it reports.
    EXPECT_EQ(countLog(WhirlpoolOrbit::kNoTarget, engine::log::Level::Error), 1);
    EXPECT_FALSE(orbit->enabled());
    EXPECT_EQ(at(), Vec3(1.0f, 0.0f, 1.0f));

    fresh();
    build(Vec3(0.0f), Vec3(1.0f, 0.0f, 0.0f));
    frames(10);
    rt().destroy(centre);
    frames(1);
    // Read a frame after the destroy call, so that the target is gone before the resting place is
    // noted.
    const Vec3 left = at();
    frames(5);
    EXPECT_EQ(countLog(WhirlpoolOrbit::kNoTarget, engine::log::Level::Error), 1);
    EXPECT_FALSE(orbit->enabled());
    EXPECT_EQ(at(), left);
}

class BubbleButtonTest : public bubbletest::Test {
protected:
    BubbleBehaviour* button = nullptr;
    SceneObject* hover = nullptr;
    engine::AudioSource* sound = nullptr;
    bubbletest::Recorder* rec = nullptr;

    // The recorder is bound first in both lists, so it notes an event before anything a test binds
    // afterwards.
    void build(bool animatedHover) {
        startWith([&, animatedHover](engine::Scene& s) {
            rec = s.createObject("Recorder")->addComponent<bubbletest::Recorder>();
            SceneObject* o = s.createObject("BubbleButton");
            button = o->addComponent<BubbleBehaviour>();
            sound = bubbletest::quietSource(o, nullptr, 0.0f);
            button->bubbleSound = sound;
            button->popSound = std::make_shared<engine::AudioClip>("pop", 0.2f);
            hover = s.createObject("Hover", o);
            hover->setActive(false);
            if (animatedHover) hover->addComponent<TweenStateAnimator>();
            button->Hover = hover;
            button->OnTouch.bind(rec, "Started");
            button->OnRelease.bind(rec, "Ended");
        });
    }
};

// A second Touch or Release in the same state does nothing. The sound belongs to touching only:
// the first Touch and the first Toggle make the two plays.
TEST_F(BubbleButtonTest, TouchAndReleaseEachHappenOncePerCycle) {
    build(false);
    button->Touch();
    button->Touch();
    EXPECT_TRUE(hover->activeSelf());
    EXPECT_EQ(sound->history().size(), 1u);
    button->Release();
    button->Release();
    EXPECT_FALSE(hover->activeSelf());  // no animator: hidden at once
    button->Toggle();
    button->Toggle();
    EXPECT_EQ(rec->events, (std::vector<std::string>{"started", "ended", "started", "ended"}));
    EXPECT_EQ(sound->history().size(), 2u);
}

TEST_F(BubbleButtonTest, TheAnimatedHideIsAskedForAndDisablingReleases) {
    build(true);
    auto* animator = hover->getComponent<TweenStateAnimator>();
    button->Touch();
    animator->mayHide = false;
    // The release is complete even though the hover refuses to hide: the event is raised and the
    // next Touch counts as a new one.
    button->Release();
    EXPECT_EQ(animator->hides, 1);
    EXPECT_TRUE(hover->activeSelf());  // the animator said no: it stays
    animator->mayHide = true;
    button->Touch();
    // Disabling a touched button acts as a release, with its event and its hide. Enabling it again
    // does not touch it.
    button->setEnabled(false);
    EXPECT_EQ(animator->hides, 2);
    EXPECT_FALSE(hover->activeSelf());
    EXPECT_EQ(rec->events, (std::vector<std::string>{"started", "ended", "started", "ended"}));
    button->setEnabled(true);
    button->setEnabled(false);  // released already: nothing more
    EXPECT_EQ(rec->events.size(), 4u);
}

// Lists that turn the button over from inside leave the hover object matching the state.
TEST_F(BubbleButtonTest, ListsThatToggleFromInsideLeaveTheHoverMatchingTheState) {
    build(false);
    // Runs inside Touch, after the recorder's entry. If Touch showed the hover after its list
    // without looking at the state again, the hover would stay visible on a released button.
    button->OnTouch.bind(button, "Release");
    button->Touch();
    EXPECT_FALSE(button->isTouched);
    EXPECT_FALSE(hover->activeSelf());
    EXPECT_EQ(rec->events, (std::vector<std::string>{"started", "ended"}));

    fresh();
    build(false);
    // The mirror case: the button is touched again while Release is still running, so a hide done
    // after the list would wrongly win.
    button->OnRelease.bind(button, "Touch");
    button->Touch();
    button->Release();
    EXPECT_TRUE(button->isTouched);
    EXPECT_TRUE(hover->activeSelf());
    EXPECT_EQ(rec->events, (std::vector<std::string>{"started", "ended", "started"}));
}

TEST_F(BubbleButtonTest, MissingSoundAndHoverAreSkipped) {
    build(false);
    button->popSound = nullptr;
    // Both optional parts are gone, yet the events still come in order.
    button->Hover.reset();
    button->Touch();
    button->Release();
    EXPECT_TRUE(sound->history().empty());
    EXPECT_EQ(rec->events, (std::vector<std::string>{"started", "ended"}));
}

// Scene data and bindings reach these components by name: fields in declaration order
// ("+" public, "-" private) and the operations.
TEST(OrbitAndButtonRegistry, FieldsAndOperationsKeepTheirNamesOrderAndAccess) {
    std::vector<std::string> fields;
    for (const engine::FieldInfo* f : WhirlpoolOrbit::staticType().allFields())
        fields.push_back((f->isPublic ? "+" : "-") + f->name);
    EXPECT_EQ(fields, (std::vector<std::string>{"+target", "+orbitDistance", "+orbitSpeed", "-currentAngle",
                                                "-initialRelativePosition"}));
    fields.clear();
    for (const engine::FieldInfo* f : BubbleBehaviour::staticType().allFields())
        fields.push_back((f->isPublic ? "+" : "-") + f->name);
    EXPECT_EQ(fields, (std::vector<std::string>{"+OnTouch", "+OnRelease", "+bubbleImage", "+Hover", "+bubbleSound",
                                                "+popSound", "+isTouched"}));
    std::vector<std::string> operations;
    for (const engine::OperationInfo& op : BubbleBehaviour::staticType().operations) operations.push_back(op.name);
    EXPECT_EQ(operations, (std::vector<std::string>{"Touch", "Release", "Toggle"}));
    // Made without a scene, so these are the defaults that the orbit tests above build on.
    const WhirlpoolOrbit orbit;
    EXPECT_FLOAT_EQ(orbit.orbitDistance, 5.0f);
    EXPECT_FLOAT_EQ(orbit.orbitSpeed, 10.0f);
}

}  // namespace
