// The tweened state animator: enable, idle and disable sequences, their timing, and the child
// animators.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "blocks/TweenStateAnimator.hpp"
#include "engine/engine.hpp"
#include "engine/tween.hpp"
#include "fixture.hpp"

using namespace engine;

namespace {

::testing::AssertionResult near(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
    // Compares each axis on its own, so the tolerance is not a distance. A NaN on an axis fails
    // the comparison and so the check.
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), Vec3(tol)))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text::vec(actual) << " is not " << text::vec(expected);
}

// Each part of the rest pose differs from the default start pose (zero position and angles, scale
// 0.5) and from the end scale of 0, so a snap or a finished tween can be told from an untouched
// transform.
const Vec3 kRestPos(1, 2, 3);
const Vec3 kRestRot(0, 90, 0);
const Vec3 kRestScale(2, 2, 2);

// Fixture that records when the animator raises its four event lists and whether the object was
// active then. The usual order is to make the object inactive, set options, call watch, then
// activate, because activation runs the enable sequence inside setActive and raises events there.
class StateAnimator : public support::EngineTest {
protected:
    // Game times at which each event list was raised, by name.
    std::map<std::string, std::vector<double>> raised;
    // Holds the state at the latest raise only; each raise overwrites the one before.
    std::map<std::string, bool> activeWhenRaised;

    // Listeners outlive this call, so they copy the prefix and keep the name as a pointer to a
    // string literal. They hold the animator by reference, which therefore has to live as long as
    // its lists can be raised. The prefix keeps several animators apart in one map.
    void watch(TweenStateAnimator& a, const std::string& prefix = "") {
        auto note = [this, &a, prefix](const char* name) {
            return [this, &a, prefix, name] {
                raised[prefix + name].push_back(rt().time());
                activeWhenRaised[prefix + name] = a.sceneObject().activeSelf();
            };
        };
        a.OnEnableAnimationComplete.addListener(note("enable"));
        a.OnDisableAnimationComplete.addListener(note("disable"));
        a.OnIdleAnimationStart.addListener(note("idleStart"));
        a.OnIdleAnimationStop.addListener(note("idleStop"));
    }
    // An inactive object at the rest pose; the test activates it.
    TweenStateAnimator* make(Scene& s, const std::string& name = "Burbuja", SceneObject* parent = nullptr) {
        SceneObject* o = s.createObject(name, parent);
        o->transform().setLocalPosition(kRestPos);
        o->transform().setLocalEulerAngles(kRestRot);
        o->transform().setLocalScale(kRestScale);
        // Deactivated before the component is added, so adding it does not start the enable
        // sequence. Tests can then change options first, and the pose set above is what the first
        // activation finds.
        o->setActive(false);
        return o->addComponent<TweenStateAnimator>();
    }
    TweenStateAnimator* single() {
        TweenStateAnimator* a = nullptr;
        startWith([&](Scene& s) { a = make(s); });
        watch(*a);
        return a;
    }
    // Looks the name up with find, since operator[] would insert an entry; a list that was never
    // raised gives an empty vector.
    std::vector<double> at(const std::string& name) const {
        auto it = raised.find(name);
        return it == raised.end() ? std::vector<double>{} : it->second;
    }
    Transform& tr(TweenStateAnimator* a) { return a->transform(); }
};

TEST_F(StateAnimator, DefaultsSnapToTheStartPoseTweenBackAndDisableToTheEndPose) {
    TweenStateAnimator* a = single();
    a->sceneObject().setActive(true);
    // No frame has run yet: the start pose is applied within setActive, and the tweens back to
    // rest begin from it.
    EXPECT_TRUE(near(tr(a).localPosition(), Vec3(0.0f)));
    EXPECT_TRUE(near(tr(a).localEulerAngles(), Vec3(0.0f)));
    EXPECT_TRUE(near(tr(a).localScale(), Vec3(0.5f)));
    EXPECT_EQ(at("idleStop"), std::vector<double>{0.0}) << "raised at the very first enable";
    runFor(0.25);
    EXPECT_GT(tr(a).localScale().x, 0.5f);
    EXPECT_TRUE(at("enable").empty());
    runFor(0.25);
    EXPECT_EQ(at("enable"), std::vector<double>{0.5});
    EXPECT_TRUE(near(tr(a).localPosition(), kRestPos));
    EXPECT_TRUE(near(tr(a).localEulerAngles(), kRestRot, 1e-3f));
    EXPECT_TRUE(near(tr(a).localScale(), kRestScale));

    a->AnimateDisable();
    EXPECT_EQ(at("idleStop").size(), 2u);
    // One frame short of the 0.5 s the disable takes. The next frame reaches game time 1.0, raises
    // the event and then deactivates the object.
    runFor(0.5 - kFrame);
    EXPECT_TRUE(a->sceneObject().activeSelf());
    frames(1);
    EXPECT_EQ(at("disable"), std::vector<double>{1.0});
    EXPECT_TRUE(activeWhenRaised["disable"]) << "raised just before the deactivation";
    EXPECT_FALSE(a->sceneObject().activeSelf());
    EXPECT_TRUE(near(tr(a).localPosition(), Vec3(0.0f)));
    EXPECT_TRUE(near(tr(a).localScale(), Vec3(0.0f)));

    // The next activation plays the enable sequence again, toward the same rest pose.
    a->sceneObject().setActive(true);
    // Activated again at 1.0, so the completion comes at 1.0 + 0.5 = 1.5. It ends at the recorded
    // rest scale of 2, although the object was at scale 0 when it was activated.
    runFor(0.5);
    EXPECT_EQ(at("enable"), (std::vector<double>{0.5, 1.5}));
    EXPECT_TRUE(near(tr(a).localScale(), kRestScale));
}

TEST_F(StateAnimator, AllEnableChannelsOffCompleteWithinTheEnableStepAndIdleStartsAtTheNextCalls) {
    TweenStateAnimator* a = single();
    a->animatePositionOnEnable = a->animateRotationOnEnable = a->animateScaleOnEnable = false;
    a->useIdle = true;
    // Moves the clock off zero, so the completion time below shows the moment of activation and
    // not a default.
    frames(1);
    a->sceneObject().setActive(true);
    EXPECT_EQ(at("enable"), std::vector<double>{kFrame}) << "inside setActive";
    EXPECT_TRUE(near(tr(a).localScale(), kRestScale)) << "nothing snapped";
    EXPECT_TRUE(at("idleStart").empty());
    // Idle goes through a delayed call even when nothing is tweened, so it needs one more frame
    // than the completion.
    frames(1);
    EXPECT_EQ(at("idleStart"), std::vector<double>{2 * kFrame});
}

TEST_F(StateAnimator, AllDisableChannelsOffDeactivateAtTheNextProcessingOfDelayedCalls) {
    TweenStateAnimator* a = single();
    a->animatePositionOnDisable = a->animateRotationOnDisable = a->animateScaleOnDisable = false;
    a->sceneObject().setActive(true);
    runFor(1.0);
    a->AnimateDisable();
    EXPECT_TRUE(a->sceneObject().activeSelf()) << "never within AnimateDisable";
    EXPECT_TRUE(at("disable").empty());
    // With no tween to wait for, the deactivation is still a delayed call: AnimateDisable returns
    // with the object active, and the frame after it raises the event and hides the object.
    frames(1);
    EXPECT_EQ(at("disable"), std::vector<double>{1.0 + kFrame});
    EXPECT_FALSE(a->sceneObject().activeSelf());
    EXPECT_TRUE(near(tr(a).localScale(), kRestScale));
}

TEST_F(StateAnimator, ADisableDuringTheStartDelayLeavesTheActivationScheduled) {
    TweenStateAnimator* a = single();
    // The two sequences overlap on purpose. Activation is at 0, the disable at 0.75, the delayed
    // enable starts at 1.0, the deactivation comes at 1.25 and the enable's completion at 1.5.
    a->enableStartDelay = 1.0f;
    a->animateScaleOnDisable = false;  // the scale shows the enable side alone
    a->sceneObject().setActive(true);
    EXPECT_TRUE(a->isInvoking("BeginActivationSequence"));
    EXPECT_TRUE(near(tr(a).localScale(), kRestScale)) << "the pose it was activated with, during the delay";
    runFor(0.75);
    a->AnimateDisable();  // tweens to the end position; DeactivateObject due at 1.25
    runFor(0.25);
    EXPECT_LT(tr(a).localPosition().x, kRestPos.x);
    // 1.0: BeginActivationSequence fires all the same: the start pose, the enable tweens.
    EXPECT_TRUE(near(tr(a).localScale(), Vec3(0.5f)));
    EXPECT_TRUE(a->sceneObject().activeSelf());
    runFor(0.25);
    EXPECT_EQ(at("disable"), std::vector<double>{1.25});
    EXPECT_FALSE(a->sceneObject().activeSelf());
    // The object has been inactive since 1.25, so the pending completion call survives the
    // deactivation.
    runFor(0.25);
    EXPECT_EQ(at("enable"), std::vector<double>{1.5}) << "the enable's completion still comes";
}

TEST_F(StateAnimator, ADisableDuringTheEnableTweensStopsThemWhereTheyAreAndCancelsOnlyTheIdleStart) {
    TweenStateAnimator* a = single();
    a->useIdle = true;
    a->sceneObject().setActive(true);
    runFor(0.25);
    const Vec3 midway = tr(a).localScale();
    a->AnimateDisable();
    // Of the calls the enable left pending, only the idle start is dropped. The completion stays
    // due at 0.5 and the deactivation is added for 0.25 + 0.5 = 0.75.
    EXPECT_FALSE(a->isInvoking("StartIdle"));
    EXPECT_TRUE(a->isInvoking("InvokeEnableComplete"));
    EXPECT_TRUE(a->isInvoking("DeactivateObject"));
    frames(1);
    EXPECT_TRUE(near(tr(a).localScale(), midway, 0.05f)) << "the disable tweens start from where the enable was";
    // Together with the single frame above this makes 0.25 s, so the clock stands at exactly 0.5,
    // when the completion is due.
    runFor(0.25 - kFrame);
    EXPECT_EQ(at("enable"), std::vector<double>{0.5}) << "the enable's completion comes all the same";
    EXPECT_TRUE(at("idleStart").empty());
    runFor(0.25);
    EXPECT_FALSE(a->sceneObject().activeSelf());
}

TEST_F(StateAnimator, TwoDisablesApartKeepTheFirstDeactivation) {
    TweenStateAnimator* a = single();
    a->sceneObject().setActive(true);
    runFor(1.0);
    a->AnimateDisable();
    // 13 frames are 0.203 s. With the 1, 17 and 1 frames below that makes 32, or 0.5 s after the
    // first call.
    frames(13);  // 0.2 s, to the frame
    const Vec3 midway = tr(a).localScale();
    a->AnimateDisable();
    frames(1);
    EXPECT_TRUE(near(tr(a).localScale(), midway, 0.05f)) << "the second sequence starts from where the first was";
    frames(17);
    EXPECT_TRUE(a->sceneObject().activeSelf());
    frames(1);
    EXPECT_FALSE(a->sceneObject().activeSelf()) << "0.5 s after the first call";
    // The second set of tweens has run 19 of its 32 frames when the first call's deactivation cuts
    // it off, so the scale has not reached 0.
    EXPECT_GT(tr(a).localScale().x, 0.05f) << "before the second sequence's tweens end";
    ASSERT_EQ(at("disable").size(), 1u);
    EXPECT_DOUBLE_EQ(at("disable")[0], 1.5);
}

TEST_F(StateAnimator, TheIdleLoopSwingsTheScaleASecondEachWayFromTheEnableCompletion) {
    TweenStateAnimator* a = single();
    a->useIdle = true;
    a->sceneObject().setActive(true);
    runFor(0.5);
    EXPECT_EQ(at("idleStart"), std::vector<double>{0.5});
    // The idle adds 0.05 to the rest scale and takes it away again, a second each way. From the
    // start at 0.5 the peak is at 1.5, rest at 2.5 and the next peak at 3.5; the half-way times
    // 1.0 and 2.0 give +0.025.
    const float up = kRestScale.x + 0.05f;
    const std::vector<std::pair<double, float>> samples = {
        {1.0, kRestScale.x + 0.025f}, {1.5, up}, {2.0, kRestScale.x + 0.025f}, {2.5, kRestScale.x}, {3.5, up},
    };
    double now = 0.5;
    for (auto [t, expected] : samples) {
        // Sample times count from activation, so each pass runs only the gap since the last one.
        runFor(t - now);
        now = t;
        EXPECT_NEAR(tr(a).localScale().x, expected, 1e-4f) << "at " << t;
        EXPECT_TRUE(near(tr(a).localPosition(), kRestPos)) << "a zero offset gets no tween";
    }
    // Disabling stops the loop where it is.
    a->AnimateDisable();
    // The first stop came from the enable itself, the second from this disable.
    EXPECT_EQ(at("idleStop").size(), 2u);
    runFor(0.5);
    EXPECT_TRUE(near(tr(a).localScale(), Vec3(0.0f)));
    // An endless loop would still be counted here if the disable had only covered it with its own
    // tweens.
    EXPECT_EQ(rt().service<Tweens>().activeCount(), 0) << "nothing left running";
}

TEST_F(StateAnimator, AnObjectFirstActivatedLateRecordsItsRestPoseThen) {
    TweenStateAnimator* a = single();
    runFor(2.0);
    // Changed after the component was added but before the first activation. The rest pose is
    // taken at that activation, so these values replace the ones given by make.
    tr(a).setLocalPosition(Vec3(5, 5, 5));
    tr(a).setLocalScale(Vec3(3.0f));
    a->sceneObject().setActive(true);
    EXPECT_TRUE(near(a->restPosition(), Vec3(5, 5, 5)));
    runFor(0.5);
    EXPECT_TRUE(near(tr(a).localPosition(), Vec3(5, 5, 5)));
    EXPECT_TRUE(near(tr(a).localScale(), Vec3(3.0f)));
}

TEST_F(StateAnimator, SequenceOptionsAndTheirTimes) {
    struct Case {
        const char* name;
        std::function<void(TweenStateAnimator&)> set;
        // Both times count from the activation. The run is split at the disable, so that case runs
        // checkAt - disableAt after the call.
        double disableAt;     // < 0: no disable
        double checkAt;       // after activation
        Vec3 scale;           // at checkAt
        bool active;
    };
    const std::vector<Case> table = {
        // The hold is skipped without its switch, but the start pose is still applied.
        {"no hold switch", [](TweenStateAnimator& a) { a.goToStartWait = 2.0f; }, -1, 0.5, kRestScale, true},
        {"hold 1 s", [](TweenStateAnimator& a) { a.goToStartBeforeAnim = true; a.goToStartWait = 1.0f; }, -1, 0.9,
         Vec3(0.5f), true},
        {"can't be disabled", [](TweenStateAnimator& a) { a.canBeDisabled = false; }, 1.0, 2.0, kRestScale, true},
        {"disable start delay", [](TweenStateAnimator& a) { a.disableStartDelay = 1.0f; }, 1.0, 1.9, kRestScale, true},
        {"snap to rest then hold", [](TweenStateAnimator& a) {
             // The disable at 0.2 puts the object at rest and holds it for 1 s, until 1.2. At 1.1
             // the shrinking has not begun, so the scale is still the rest scale.
             a.goToStartBeforeDisable = true;
             a.goToStartDisableWait = 1.0f;
             a.animateScaleOnEnable = false;
             a.enableStartPos = Vec3(9.0f);
         }, 0.2, 1.1, kRestScale, true},
    };
    for (const Case& c : table) {
        // Each case needs its own clock starting at 0 and its own scene. The recorded times go
        // too, as they belong to the runtime just destroyed.
        rt_.reset();
        RuntimeConfig config;
        config.frameDelta = kFrame;
        rt_ = std::make_unique<Runtime>(config);
        raised.clear();
        TweenStateAnimator* a = single();
        c.set(*a);
        a->sceneObject().setActive(true);
        if (c.disableAt >= 0) {
            runFor(c.disableAt);
            a->AnimateDisable();
            runFor(c.checkAt - c.disableAt);
        } else {
            runFor(c.checkAt);
        }
        EXPECT_TRUE(near(tr(a).localScale(), c.scale)) << c.name;
        EXPECT_EQ(a->sceneObject().activeSelf(), c.active) << c.name;
    }
}

TEST_F(StateAnimator, AChannelOnlyInTheDisableSequenceKeepsItsEndValue) {
    TweenStateAnimator* a = single();
    // The enable sequence now leaves the scale alone, so nothing undoes the 0 that the disable
    // tweens it to. The position is animated in both sequences and does return to rest.
    a->animateScaleOnEnable = false;
    a->sceneObject().setActive(true);
    runFor(0.5);
    a->AnimateDisable();
    runFor(0.5);
    a->sceneObject().setActive(true);
    runFor(1.0);
    EXPECT_TRUE(near(tr(a).localScale(), Vec3(0.0f))) << "shrunk to nothing, it stays invisible";
    EXPECT_TRUE(near(tr(a).localPosition(), kRestPos));
}

TEST_F(StateAnimator, AStartDelayAfterADisableHoldsTheShrunkPoseThenGrows) {
    TweenStateAnimator* a = single();
    a->sceneObject().setActive(true);
    runFor(0.5);
    a->AnimateDisable();
    runFor(0.5);
    // Set only for the second activation. During the delay the object is active but keeps the pose
    // the disable left, scale 0; when the delay ends it jumps to the start scale 0.5 and grows to
    // rest in another 0.5 s.
    a->enableStartDelay = 1.0f;
    a->sceneObject().setActive(true);
    runFor(1.0 - kFrame);
    EXPECT_TRUE(a->sceneObject().activeSelf());
    EXPECT_TRUE(near(tr(a).localScale(), Vec3(0.0f)));
    frames(1);
    EXPECT_TRUE(near(tr(a).localScale(), Vec3(0.5f)));
    runFor(0.5);
    EXPECT_TRUE(near(tr(a).localScale(), kRestScale));
}

TEST_F(StateAnimator, AnIdleStopListenerThatHidesTheObjectIsNotCalledRoundForEver) {
    TweenStateAnimator* a = single();
    // The listener calls AnimateDisable from inside the raise, and AnimateDisable raises the same
    // list. A raise in progress must not start another, or the two would call each other without
    // end; the counts of 1 and 2 below check that.
    a->OnIdleAnimationStop.bind(a, "AnimateDisable");
    // The enable's idle stop asks for a hide, which the enable's own cancellation then drops.
    a->sceneObject().setActive(true);
    EXPECT_EQ(at("idleStop").size(), 1u);
    runFor(1.0);
    EXPECT_TRUE(a->sceneObject().activeSelf());
    // A hide asked for later raises the stop once and hides the object.
    a->AnimateDisable();
    EXPECT_EQ(at("idleStop").size(), 2u);
    runFor(0.5);
    EXPECT_FALSE(a->sceneObject().activeSelf());
}

// ---- child animators -----------------------------------------------------------------------------

TEST_F(StateAnimator, HiddenAtStartWithItsChildrenWhichComeBackWithIt) {
    TweenStateAnimator *parent = nullptr, *child = nullptr, *other = nullptr;
    startWith([&](Scene& s) {
        child = make(s, "Hijo");
        child->sceneObject().setActive(true);
        other = make(s, "Otro");
        other->sceneObject().setActive(true);
        SceneObject* p = s.createObject("Padre");
        parent = p->addComponent<TweenStateAnimator>();
        parent->isDisabledOnStart = true;
        parent->cascadeDisable = true;
        // The null in the middle checks that an empty slot is skipped and that the child after it
        // is still reached.
        parent->childAnimators = {child, nullptr, other};
    });
    // startWith alone is enough to hide the parent and, through the cascade, both children; no
    // time has been run for a disable tween.
    EXPECT_FALSE(parent->sceneObject().activeSelf());
    EXPECT_FALSE(child->sceneObject().activeSelf());
    EXPECT_FALSE(other->sceneObject().activeSelf());
    // Attached after the start, so the stop raised when the child was first activated is not
    // recorded and the count below covers the return alone.
    watch(*child, "child.");
    parent->sceneObject().setActive(true);
    EXPECT_TRUE(child->sceneObject().activeSelf());
    EXPECT_TRUE(other->sceneObject().activeSelf());
    EXPECT_EQ(at("child.idleStop").size(), 1u) << "the child's own enable ran first";
    // Deactivated by someone else, a child comes back at the parent's next enable, cascade or not.
    parent->cascadeDisable = false;
    child->sceneObject().setActive(false);
    // Switching the component off and on runs its enable step again while the object itself stays
    // active.
    parent->setEnabled(false);
    parent->setEnabled(true);
    EXPECT_TRUE(child->sceneObject().activeSelf());
}

TEST_F(StateAnimator, ACascadeReachesActiveChildrenFirstAndCyclicListsEnd) {
    TweenStateAnimator *a = nullptr, *b = nullptr, *c = nullptr;
    startWith([&](Scene& s) {
        a = make(s, "A");
        b = make(s, "B");
        c = make(s, "C");
    });
    // A lists itself and B; B lists A and C: every path leads back to an active animator.
    a->cascadeDisable = b->cascadeDisable = true;
    a->childAnimators = {a, b};
    b->childAnimators = {a, c};
    // Cascading asks a child to disable itself and does not force it, so C can refuse and stay
    // active after B has gone.
    c->canBeDisabled = false;
    for (auto* x : {a, b, c}) x->sceneObject().setActive(true);
    watch(*a, "a.");
    watch(*b, "b.");
    runFor(1.0);
    a->AnimateDisable();
    // The cascade goes from A to B and from B back to A, which is already disabling. A single stop
    // on each shows that the way back ends there and starts no second sequence.
    EXPECT_EQ(at("b.idleStop").size(), 1u);
    EXPECT_EQ(at("a.idleStop").size(), 1u) << "A's own sequence ran once";
    runFor(0.5);
    EXPECT_FALSE(a->sceneObject().activeSelf());
    EXPECT_FALSE(b->sceneObject().activeSelf());
    EXPECT_TRUE(c->sceneObject().activeSelf()) << "the child follows its own settings";
    // The guard is released: the next cascade runs again.
    a->sceneObject().setActive(true);
    runFor(1.0);
    a->AnimateDisable();
    runFor(0.5);
    EXPECT_FALSE(b->sceneObject().activeSelf());
}

TEST_F(StateAnimator, NotDisablableMeansUntouchedIdleAndChildren) {
    TweenStateAnimator *a = nullptr, *b = nullptr;
    startWith([&](Scene& s) {
        a = make(s, "A");
        b = make(s, "B");
    });
    a->canBeDisabled = false;
    a->cascadeDisable = true;
    a->useIdle = true;
    // B was made inactive and is never activated directly; the enable of A does it, which is why B
    // is expected to be active at the end.
    a->childAnimators = {b};
    a->sceneObject().setActive(true);
    // Attached after the activation, whose own idle stop would otherwise be recorded. Any stop
    // seen below could then come only from AnimateDisable, which has to return before it touches
    // the idle or the children.
    watch(*a);
    runFor(1.0);
    a->AnimateDisable();
    runFor(1.0);
    EXPECT_TRUE(at("idleStop").empty());
    EXPECT_TRUE(a->sceneObject().activeSelf());
    EXPECT_TRUE(b->sceneObject().activeSelf());
    EXPECT_GT(rt().service<Tweens>().activeCount(), 0) << "the idle loop goes on";
}

}  // namespace
