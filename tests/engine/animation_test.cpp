/*
 * Tests animation playback through two players, Animator with its states and ClipAnimation with
 * its clips, and the blend shape weights of a skinned mesh. Most tests build a scene in startWith,
 * step it by frames of 1/64 s, and compare the local x of the animated object, the state's clock
 * and the events received. The clip used for poses moves x in a straight line from 0 to 10, so x
 * shows directly how far the clip has got. Events reach AnimEventSink by operation name; it
 * records them per component and also in a trace shared by all components, which shows their
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "fixture.hpp"

using namespace engine;

namespace {

// One list for the whole process, so that lines from different components land in a single order.
// It outlives each test, which is why the AnimationTest constructor clears it.
std::vector<std::string>& animTrace() {
    static std::vector<std::string> t;
    return t;
}

// Receives animation events by name and notes the frame of each call.
class AnimEventSink : public Behaviour {
    ENGINE_COMPONENT(AnimEventSink, Behaviour)
public:
    std::string label = "sink";
    struct Call {
        std::string op;
        int arg = 0;
        std::int64_t frame = 0;
    };
    std::vector<Call> calls;

    void Hit() { note("Hit", 0); }
    void Count(int n) { note("Count", n); }

private:
    void note(const char* op, int arg) {
        // The sink's own list keeps the frame number for timing checks, while the shared trace
        // keeps the label for order checks.
        calls.push_back({op, arg, runtime().frameCount()});
        animTrace().push_back(label + "." + op + "(" + std::to_string(arg) + ")");
    }
};
void AnimEventSink::describe(TypeBuilder<AnimEventSink>& b) {
    // Events find their receiver by these strings, so a method left out here could not be reached
    // by an event of that name.
    b.op("Hit", &AnimEventSink::Hit).op("Count", &AnimEventSink::Count);
}

// Drives an animator by hand inside update, to see where the crossed events arrive.
class AnimManualDriver : public Behaviour {
    ENGINE_COMPONENT(AnimManualDriver, Behaviour)
public:
    Animator* animator = nullptr;
    std::int64_t onFrame = -1;
    float step = 0.0f;

protected:
    void update() override {
        // Acts on a single frame only. With the default onFrame of -1 or no animator set, the
        // driver does nothing in update.
        if (runtime().frameCount() != onFrame || !animator) return;
        animator->update(step);
        // Written straight after the manual step, so an event called from inside animator->update
        // would stand before this line in the trace.
        animTrace().push_back("after manual update");
    }
    void lateUpdate() override {
        if (runtime().frameCount() == onFrame) animTrace().push_back("lateUpdate");
    }
};
// Nothing is registered because the test sets the fields through a pointer and no event calls the
// driver.
void AnimManualDriver::describe(TypeBuilder<AnimManualDriver>&) {}

// A clip that slides the local x from 0 to 10 over its length.
Asset<AnimationClip> slideClip(float length = 1.0f, const std::string& name = "Slide") {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->length = length;
    // Two keys give x = 10 * time / length: with a length of 2, a time of 0.5 gives 2.5.
    c->position = {{0.0f, Vec3(0.0f)}, {length, Vec3(10.0f, 0.0f, 0.0f)}};
    return c;
}

Asset<AnimatorController> oneStateController(float length, bool loop, float stateSpeed = 1.0f) {
    auto ctrl = std::make_shared<AnimatorController>();
    AnimatorLayer& base = ctrl->addLayer("Base Layer");
    AnimatorState& s = base.addState("Slide", length, loop);
    s.speed = stateSpeed;
    // The clip has the same length as the state, so normalized time times 10 is the expected x
    // within the first pass.
    s.motion = slideClip(length);
    return ctrl;
}

class AnimationTest : public support::EngineTest {
protected:
    // Runs before each test body, as GoogleTest builds a new fixture object for every test.
    AnimationTest() { animTrace().clear(); }

    Animator* animator = nullptr;
    AnimEventSink* sink = nullptr;
    SceneObject* obj = nullptr;

    void startAnimator(Asset<AnimatorController> ctrl, float speed = 1.0f) {
        // The controller and speed are captured by value, the rest by reference; the fixture's
        // pointers are filled when the lambda runs.
        startWith([&, ctrl, speed](Scene& s) {
            obj = s.createObject("Animated");
            animator = obj->addComponent<Animator>();
            animator->controller = ctrl;
            animator->speed = speed;
            sink = obj->addComponent<AnimEventSink>();
        });
    }
    float x() const { return obj->transform().localPosition().x; }
};

TEST_F(AnimationTest, PlayAtNormalizedTimeAppliesThePoseAtOnce) {
    // The state is 2 s long, so a manual update of 0.25 s moves the normalized time by 0.125, from
    // 0.75 to 0.875. No frame is stepped in this test, so the poses come from play and update
    // alone.
    startAnimator(oneStateController(2.0f, false));
    animator->play("Slide", 0, 0.25f);
    EXPECT_FLOAT_EQ(x(), 2.5f);
    EXPECT_FLOAT_EQ(animator->currentStateInfo(0).normalizedTime, 0.25f);
    animator->play("Slide", -1, 0.75f);  // first layer that has it
    EXPECT_FLOAT_EQ(x(), 7.5f);
    animator->update(0.0f);
    EXPECT_FLOAT_EQ(x(), 7.5f);
    animator->update(0.25f);
    EXPECT_FLOAT_EQ(x(), 8.75f);
    EXPECT_FLOAT_EQ(animator->currentStateInfo(0).normalizedTime, 0.875f);
}

struct UnwrapCase {
    bool loop;
    float animatorSpeed;
    float stateSpeed;
    int frames;
    float normalizedTime;
    float x;
};

class AnimatorUnwrap : public AnimationTest, public ::testing::WithParamInterface<UnwrapCase> {};

// The clock is frames / 64 * animator speed * state speed, as the length is 1. So 96 frames give
// 1.5: a loop shows the pose at 0.5 (x = 5), a state without loop holds x = 10, yet both report
// 1.5. In the fifth case the speeds 2 and 0.5 cancel out, and 16 frames give 0.25.
TEST_P(AnimatorUnwrap, NormalizedTimeIsUnwrappedAndANonLoopingStateHoldsItsEnd) {
    const UnwrapCase& c = GetParam();
    startAnimator(oneStateController(1.0f, c.loop, c.stateSpeed), c.animatorSpeed);
    frames(c.frames);
    AnimatorStateInfo info = animator->currentStateInfo(0);
    EXPECT_FLOAT_EQ(info.normalizedTime, c.normalizedTime);
    EXPECT_EQ(info.loop, c.loop);
    EXPECT_FLOAT_EQ(x(), c.x);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnimatorUnwrap,
                         ::testing::Values(UnwrapCase{false, 1.0f, 1.0f, 96, 1.5f, 10.0f},
                                           UnwrapCase{true, 1.0f, 1.0f, 96, 1.5f, 5.0f},
                                           UnwrapCase{true, 1.0f, 1.0f, 160, 2.5f, 5.0f},
                                           UnwrapCase{false, 2.0f, 1.0f, 48, 1.5f, 10.0f},
                                           UnwrapCase{true, 2.0f, 0.5f, 16, 0.25f, 2.5f},
                                           UnwrapCase{false, 0.0f, 1.0f, 30, 0.0f, 0.0f}));

// ---- events --------------------------------------------------------------------------------------

struct EventCase {
    const char* name;
    bool clipPlayer;  // ClipAnimation instead of Animator
    bool loop;
    int frames;
    float eventTime;
    // Frame n ends at n / 64 s, so an event at 0.5 in a 1 s clip is due on frame 32, then 96 and
    // 160 when looping. A start event fires on frame 1, the first advance, and again on 64 and
    // 128, where the clock lands exactly on a wrap.
    std::vector<std::int64_t> firedOn;  // frames (1/64 s each) in which the event fires
};

class AnimationEvents : public AnimationTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(AnimationEvents, FireOnceForEachCrossing) {
    const EventCase& c = GetParam();
    Asset<AnimationClip> clip = slideClip(1.0f);
    clip->addEvent(c.eventTime, "Hit");
    startWith([&](Scene& s) {
        obj = s.createObject("Animated");
        if (c.clipPlayer) {
            auto* player = obj->addComponent<ClipAnimation>();
            // The looping flag becomes a wrap mode, as the clip player has no separate flag.
            // ClampForever stands in for a state without loop: it holds the end, and the end event
            // must still fire only once.
            clip->wrapMode = c.loop ? WrapMode::Loop : WrapMode::ClampForever;
            player->clip = clip;
        } else {
            auto ctrl = std::make_shared<AnimatorController>();
            AnimatorState& st = ctrl->addLayer("Base Layer").addState("Slide", 1.0f, c.loop);
            // The animator takes its events from the state and not from the clip, so the clip's
            // list is copied over. This state has no motion at all; events do not depend on a
            // pose.
            st.events = clip->events;
            obj->addComponent<Animator>()->controller = ctrl;
        }
        sink = obj->addComponent<AnimEventSink>();
    });
    // The cases run past the first crossing, up to 160 frames, so an event that fired twice or on
    // a neighbouring frame would change the list.
    frames(c.frames);
    std::vector<std::int64_t> fired;
    for (auto& call : sink->calls) fired.push_back(call.frame);
    EXPECT_EQ(fired, c.firedOn);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationEvents,
    ::testing::Values(EventCase{"AnimatorStartOnce", false, false, 128, 0.0f, {1}},
                      EventCase{"AnimatorMiddleOnce", false, false, 128, 0.5f, {32}},
                      EventCase{"AnimatorEndOnce", false, false, 128, 1.0f, {64}},
                      EventCase{"AnimatorStartEachLoop", false, true, 160, 0.0f, {1, 64, 128}},
                      EventCase{"AnimatorMiddleEachLoop", false, true, 160, 0.5f, {32, 96, 160}},
                      EventCase{"AnimatorEndEachLoop", false, true, 160, 1.0f, {64, 128}},
                      EventCase{"ClipStartEachLoop", true, true, 160, 0.0f, {1, 64, 128}},
                      EventCase{"ClipMiddleEachLoop", true, true, 160, 0.5f, {32, 96, 160}},
                      EventCase{"ClipEndOnce", true, false, 128, 1.0f, {64}}),
    [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

// Delivery goes event by event, and for each event through the components in the order they were
// added. One sink comes before the animator and one after it, so both sides are covered. Events
// with equal times keep the order in which they were pushed.
TEST_F(AnimationTest, EventsCallEveryComponentInOrderWithTheirArgument) {
    auto ctrl = std::make_shared<AnimatorController>();
    AnimatorState& st = ctrl->addLayer("Base Layer").addState("Wave", 1.0f, false);
    st.events.push_back({0.25f, "Count", 7});
    st.events.push_back({0.25f, "Hit", std::nullopt});
    st.events.push_back({0.5f, "Hit", 3});     // an int event reaches a no-argument operation
    st.events.push_back({0.5f, "Count", std::nullopt});  // and the reverse passes 0
    st.events.push_back({0.5f, "Nobody", std::nullopt});
    AnimEventSink* second = nullptr;
    startWith([&](Scene& s) {
        obj = s.createObject("Animated");
        sink = obj->addComponent<AnimEventSink>();
        sink->label = "first";
        obj->addComponent<Animator>()->controller = ctrl;
        second = obj->addComponent<AnimEventSink>();
        second->label = "second";
    });
    // 32 frames reach exactly 0.5 s, so the events on that time are included.
    frames(32);
    EXPECT_EQ(animTrace(), (std::vector<std::string>{"first.Count(7)", "second.Count(7)", "first.Hit(0)",
                                                     "second.Hit(0)", "first.Hit(0)", "second.Hit(0)",
                                                     "first.Count(0)", "second.Count(0)"}));
    EXPECT_EQ(countLogContaining("'Nobody' has no receiver", log::Level::Debug), 1);
}

// The manual step of 6 s on frame 3 crosses the event at 5 s. The trace shows that the event is
// held back: the driver's update finishes first, then the sink is called, then lateUpdate runs.
TEST_F(AnimationTest, EventsOfAManualUpdateArriveAtStepEightBeforeLateUpdate) {
    auto ctrl = std::make_shared<AnimatorController>();
    AnimatorState& st = ctrl->addLayer("Base Layer").addState("Wave", 10.0f, false);
    st.events.push_back({5.0f, "Hit", std::nullopt});
    startWith([&](Scene& s) {
        obj = s.createObject("Animated");
        animator = obj->addComponent<Animator>();
        animator->controller = ctrl;
        sink = obj->addComponent<AnimEventSink>();
        auto* driver = obj->addComponent<AnimManualDriver>();
        driver->animator = animator;
        driver->onFrame = 3;
        driver->step = 6.0f;
    });
    frames(3);
    EXPECT_EQ(animTrace(), (std::vector<std::string>{"after manual update", "sink.Hit(0)", "lateUpdate"}));
}

TEST_F(AnimationTest, PlayingFromZeroFiresTheStartEventAgain) {
    auto ctrl = oneStateController(1.0f, false);
    ctrl->layers[0].states[0].events.push_back({0.0f, "Hit", std::nullopt});
    startAnimator(ctrl);
    frames(10);
    // The start event has fired once, on the first frame, and nine more frames have not repeated
    // it.
    ASSERT_EQ(sink->calls.size(), 1u);
    animator->play("Slide", 0, 0.0f);
    animator->update(0.0f);  // the first advance after playing includes the start
    // The manual update crosses the start outside a frame; its event is delivered during the next
    // one, which is frame 11. A total of 2 also shows that this frame's own advance does not fire
    // it a second time.
    frames(1);
    ASSERT_EQ(sink->calls.size(), 2u);
    EXPECT_EQ(sink->calls[1].frame, 11);
}

// ---- errors --------------------------------------------------------------------------------------

TEST_F(AnimationTest, UnknownStatesBadLayersAndInactiveObjectsAreIgnoredWithAWarning) {
    auto ctrl = oneStateController(1.0f, false);
    ctrl->layers[0].addState("Other", 1.0f, false);
    startAnimator(ctrl);
    animator->play("Slide", 0, 0.5f);
    // Drops earlier messages so that each count below belongs to one of the refused calls.
    clearLog();

    animator->play("Missing");
    animator->play(Animator::nameHash("Missing"));
    animator->play("Other", 3);
    // The object is made inactive only for one call. Afterwards the state, its time of 0.5 and the
    // pose must be as they were before all four refusals.
    obj->setActive(false);
    animator->play("Other");
    obj->setActive(true);

    EXPECT_EQ(countLogContaining("has no state 'Missing'", log::Level::Warning), 1);
    EXPECT_EQ(countLogContaining("has no state with hash", log::Level::Warning), 1);
    EXPECT_EQ(countLogContaining("has no layer 3", log::Level::Warning), 1);
    EXPECT_EQ(countLogContaining("is inactive", log::Level::Warning), 1);
    AnimatorStateInfo info = animator->currentStateInfo(0);
    EXPECT_TRUE(info.isName("Slide"));
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.5f);
    EXPECT_FLOAT_EQ(x(), 5.0f);

    // A layer that does not exist yields an info that matches no state name here, plus a warning,
    // instead of failing.
    AnimatorStateInfo none = animator->currentStateInfo(1);
    EXPECT_FALSE(none.isName("Slide"));
    EXPECT_EQ(countLogContaining("has no layer 1", log::Level::Warning), 1);
}

TEST_F(AnimationTest, AnimatorWithoutControllerWarnsAndCountsNoLayers) {
    startAnimator(nullptr);
    animator->play("Slide");
    animator->update(0.5f);
    frames(2);
    EXPECT_EQ(animator->layerCount(), 0);
    // Play, a manual update and two frames all meet the absent controller, but together they leave
    // a single warning.
    EXPECT_EQ(countLogContaining("has no controller", log::Level::Warning), 1);
}

// ---- hashes and state info -----------------------------------------------------------------------

TEST_F(AnimationTest, HashesAreStableAndNameBothShortAndFullPaths) {
    // 32-bit FNV-1a reference values.
    EXPECT_EQ(Animator::nameHash(""), static_cast<int>(0x811c9dc5u));
    EXPECT_EQ(Animator::nameHash("a"), static_cast<int>(0xe40c292cu));
    EXPECT_EQ(Animator::nameHash("foobar"), static_cast<int>(0xbf9cf968u));

    auto ctrl = oneStateController(2.0f, true);
    ctrl->addLayer("Upper").addState("Wave", 1.0f, false);
    startAnimator(ctrl);
    EXPECT_EQ(animator->layerCount(), 2);

    AnimatorStateInfo info = animator->currentStateInfo(0);
    EXPECT_EQ(info.fullPathHash, Animator::nameHash("Base Layer.Slide"));
    EXPECT_EQ(info.shortNameHash, Animator::nameHash("Slide"));
    EXPECT_TRUE(info.isName("Slide"));
    EXPECT_TRUE(info.isName("Base Layer.Slide"));
    EXPECT_FALSE(info.isName("Wave"));
    EXPECT_FLOAT_EQ(info.length, 2.0f);
    EXPECT_TRUE(info.loop);

    EXPECT_TRUE(animator->hasState(0, Animator::nameHash("Slide")));
    // A state is found by its short name or by layer name, dot and state name. The full path
    // includes the layer, so the hash of "Base Layer.Slide" is not found in layer 1, and a layer
    // index outside the range gives false.
    EXPECT_TRUE(animator->hasState(0, info.fullPathHash));
    EXPECT_FALSE(animator->hasState(1, info.fullPathHash));
    EXPECT_TRUE(animator->hasState(1, Animator::nameHash("Upper.Wave")));
    EXPECT_FALSE(animator->hasState(2, info.fullPathHash));
    EXPECT_FALSE(animator->hasState(-1, info.fullPathHash));

    // Layer -1 searches the layers for the state, so the full path leads to layer 1 without naming
    // its index.
    animator->play(Animator::nameHash("Upper.Wave"), -1, 0.5f);
    EXPECT_TRUE(animator->currentStateInfo(1).isName("Wave"));
    EXPECT_FLOAT_EQ(animator->currentStateInfo(1).normalizedTime, 0.5f);
}

// ---- transitions ---------------------------------------------------------------------------------

TEST_F(AnimationTest, TransitionsFollowParametersAndConsumeTriggers) {
    auto ctrl = std::make_shared<AnimatorController>();
    ctrl->addBool("Open");
    ctrl->addTrigger("Kick");
    AnimatorLayer& base = ctrl->addLayer("Base Layer");
    base.addState("Idle", 1.0f, true);
    base.addState("Opened", 1.0f, true);
    base.addState("Kicked", 0.5f, false);
    base.addTransition("Idle", "Opened").when(AnimatorConditionMode::If, "Open");
    base.addTransition("Opened", "Idle").when(AnimatorConditionMode::IfNot, "Open");
    // An empty source name makes this an any-state transition, which could also leave "Kicked"
    // itself if its trigger stayed set.
    base.addTransition("", "Kicked").when(AnimatorConditionMode::If, "Kick");
    base.addTransition("Kicked", "Idle");  // no condition: at the end of the state
    startAnimator(ctrl);
    auto current = [&] { return animator->currentStateInfo(0); };

    frames(5);
    EXPECT_TRUE(current().isName("Idle"));
    animator->setBool("Open", true);
    EXPECT_TRUE(animator->getBool("Open"));
    frames(1);
    EXPECT_TRUE(current().isName("Opened"));
    // The frame that takes a transition does not advance the new state, so its clock still reads 0
    // afterwards.
    EXPECT_FLOAT_EQ(current().normalizedTime, 0.0f);

    animator->setTrigger("Kick");
    frames(1);
    EXPECT_TRUE(current().isName("Kicked"));
    frames(1);  // consumed: the any-state transition does not restart it
    // One frame of 1/64 s in a state 0.5 s long is 1/32 of it. A restart by the same trigger would
    // read 0 here.
    EXPECT_FLOAT_EQ(current().normalizedTime, 1.0f / 32.0f);

    // 30 more frames bring the state to 31/32, just short of its end; the next one makes 32/32 and
    // lets the transition without a condition go.
    frames(30);
    EXPECT_TRUE(current().isName("Kicked"));
    frames(1);  // reaches its end
    // Although "Open" already holds, the step from "Idle" to "Opened" waits for the next frame:
    // one transition is taken per frame here.
    EXPECT_TRUE(current().isName("Idle"));
    frames(1);  // "Open" still holds
    EXPECT_TRUE(current().isName("Opened"));

    clearLog();
    animator->setBool("Kick", true);  // a trigger is not a bool
    animator->setFloat("Missing", 1.0f);
    // A parameter is looked up by name and kind together, so setting the trigger as a bool gives
    // the same warning as a name that is absent.
    EXPECT_EQ(countLogContaining("the parameter 'Kick' does not exist", log::Level::Warning), 1);
    EXPECT_EQ(countLogContaining("the parameter 'Missing' does not exist", log::Level::Warning), 1);
}

// ---- clip player ---------------------------------------------------------------------------------

struct WrapCase {
    const char* name;
    WrapMode mode;
    int frames;
    float x;
    bool playing;
    float time;
};

class ClipWrap : public AnimationTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(ClipWrap, SamplesTheTransformUnderItsWrapMode) {
    const WrapCase& c = GetParam();
    ClipAnimation* player = nullptr;
    startWith([&](Scene& s) {
        obj = s.createObject("Cart");
        player = obj->addComponent<ClipAnimation>();
        player->clip = slideClip(1.0f);
        player->wrapMode = c.mode;
    });
    EXPECT_TRUE(player->isPlaying("Slide"));  // playAutomatically on enable
    frames(c.frames);
    EXPECT_FLOAT_EQ(x(), c.x);
    EXPECT_EQ(player->isPlaying(), c.playing);
    EXPECT_FLOAT_EQ(player->state("Slide")->time(), c.time);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipWrap,
    ::testing::Values(WrapCase{"DefaultIsOnce", WrapMode::Default, 96, 10.0f, false, 0.0f},
                      WrapCase{"OnceMidway", WrapMode::Once, 16, 2.5f, true, 0.25f},
                      WrapCase{"Loop", WrapMode::Loop, 80, 2.5f, true, 1.25f},
                      WrapCase{"PingPong", WrapMode::PingPong, 80, 7.5f, true, 1.25f},
                      WrapCase{"PingPongSecondLap", WrapMode::PingPong, 144, 2.5f, true, 2.25f},
                      WrapCase{"ClampForever", WrapMode::ClampForever, 96, 10.0f, true, 1.5f}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST_F(AnimationTest, ClipStatesTakeTimeSpeedAndNormalizedTime) {
    Asset<AnimationClip> slide = slideClip(4.0f);
    slide->wrapMode = WrapMode::Loop;
    slide->addEvent(1.0f, "Hit");
    Asset<AnimationClip> idle = slideClip(1.0f, "Idle");
    ClipAnimation* player = nullptr;
    startWith([&](Scene& s) {
        obj = s.createObject("Cart");
        player = obj->addComponent<ClipAnimation>();
        player->clips = {idle};
        player->clip = slide;
        sink = obj->addComponent<AnimEventSink>();
    });
    ASSERT_EQ(player->clipCount(), 2);
    // The entries of clips come first and the main clip after them, so "Idle" has index 0 although
    // slide is the one that plays.
    EXPECT_EQ(player->states().at(0)->name(), "Idle");
    EXPECT_EQ(player->state("Missing"), nullptr);
    AnimationState* st = player->state(player->clip->name);
    ASSERT_NE(st, nullptr);
    EXPECT_TRUE(st->enabled());
    EXPECT_FALSE(player->isPlaying("Idle"));

    st->setTime(2.0f);  // a jump past the event fires nothing
    frames(1);
    // The frame runs on from the time that was set, so the clock is 2 + 1/64 s in a clip of 4 s.
    // The event at 1 s was jumped over, not played through.
    EXPECT_FLOAT_EQ(x(), 10.0f * (2.0f + 1.0f / 64.0f) / 4.0f);
    EXPECT_TRUE(sink->calls.empty());

    st->setNormalizedTime(0.125f);  // 0.5 s
    st->speed = 2.0f;
    // 32 frames are 0.5 s, doubled to 1 s by the speed.
    frames(32);  // half a second of game time at double speed: 0.5 -> 1.5, over the event
    EXPECT_FLOAT_EQ(st->time(), 1.5f);
    EXPECT_FLOAT_EQ(st->normalizedTime(), 0.375f);
    EXPECT_EQ(sink->calls.size(), 1u);

    st->speed = 0.0f;
    frames(10);
    EXPECT_FLOAT_EQ(st->time(), 1.5f);

    EXPECT_TRUE(player->play("Idle"));  // the others stop and rewind
    EXPECT_FALSE(st->enabled());
    EXPECT_FLOAT_EQ(st->time(), 0.0f);
    EXPECT_FALSE(player->play("Missing"));
    // Only play warns about the missing name; the earlier lookup through state() returned null
    // without adding to this count.
    EXPECT_EQ(countLogContaining("has no state 'Missing'", log::Level::Warning), 1);
}

TEST_F(AnimationTest, ClipPlayerWithoutAutomaticPlayWaitsForPlay) {
    ClipAnimation* player = nullptr;
    startWith([&](Scene& s) {
        obj = s.createObject("Cart");
        player = obj->addComponent<ClipAnimation>();
        player->playAutomatically = false;
        player->clip = slideClip(1.0f);
    });
    frames(8);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FLOAT_EQ(x(), 0.0f);
    obj->setActive(false);
    // An inactive object refuses to play and returns false. The request is not remembered: the
    // test has to call play again once the object is active.
    EXPECT_FALSE(player->play());
    EXPECT_EQ(countLogContaining("is inactive", log::Level::Warning), 1);
    obj->setActive(true);
    EXPECT_TRUE(player->play());
    // 16 frames are 0.25 s. The 8 frames before play did not count, or x would be 3.75.
    frames(16);
    EXPECT_FLOAT_EQ(x(), 2.5f);
}

// ---- blend shapes --------------------------------------------------------------------------------

TEST_F(AnimationTest, BlendShapeIndexesAreCheckedAndWeightsKeptWithinRange) {
    SkinnedMeshRenderer* skin = nullptr;
    startWith([&](Scene& s) {
        skin = s.createObject("Face")->addComponent<SkinnedMeshRenderer>();
        auto mesh = std::make_shared<Mesh>();
        mesh->blendShapeNames = {"Smile", "Blink"};
        skin->sharedMesh = mesh;
    });
    struct Case {
        int index;
        float set;
        float read;
        bool error;
    };
    // Weights are kept between 0 and 100: 150 is stored as 100 and -5 as 0. With two shapes the
    // valid indexes are 0 and 1.
    for (const Case& c : {Case{0, 40.0f, 40.0f, false}, Case{1, 150.0f, 100.0f, false}, Case{1, -5.0f, 0.0f, false},
                          Case{2, 50.0f, 0.0f, true}, Case{-1, 50.0f, 0.0f, true}}) {
        SCOPED_TRACE(c.index);
        clearLog();
        skin->setBlendShapeWeight(c.index, c.set);
        EXPECT_FLOAT_EQ(skin->getBlendShapeWeight(c.index), c.read);
        // A bad index is logged twice, once by the setter and once by the getter, which then
        // returns 0.
        EXPECT_EQ(countLogContaining("is out of range (2 shapes)", log::Level::Error), c.error ? 2 : 0);
    }
    // The refused indexes have not touched the weight set in the first case.
    EXPECT_FLOAT_EQ(skin->getBlendShapeWeight(0), 40.0f);
}

}  // namespace

namespace {

// A speed of NaN or infinity for a while must not leave the state's clock on NaN for good: the
// clock holds (with a warning) and runs on once the speed is a number again.
TEST_F(AnimationTest, ASpeedThatIsNotFiniteHoldsTheClockUntilItIsAgain) {
    auto ctrl = oneStateController(1.0f, true);
    ctrl->layers[0].states[0].events.push_back({0.5f, "Hit", std::nullopt});
    startAnimator(ctrl);
    frames(16);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        clearLog();
        // Taken anew for each bad speed, as the clock has moved by a whole second since the
        // previous one: 0.25 at first, 1.25 the second time.
        const float before = animator->currentStateInfo(0).normalizedTime;
        animator->speed = bad;
        frames(4);
        EXPECT_FLOAT_EQ(animator->currentStateInfo(0).normalizedTime, before) << bad;
        EXPECT_TRUE(std::isfinite(x())) << bad;
        EXPECT_GT(countLogContaining("not finite", log::Level::Warning), 0) << bad;
        animator->speed = 1.0f;
        const std::size_t hits = sink->calls.size();
        // 64 frames at speed 1 are one full loop, which starts a quarter of the way in and so
        // passes 0.5 exactly once. A clock left on NaN would cross nothing.
        frames(64);
        EXPECT_EQ(sink->calls.size(), hits + 1) << "one pass over 0.5 in a second after " << bad;
    }
}

// The clip player's states hold the same way; times set to NaN or infinity are refused.
TEST_F(AnimationTest, AClipStateWithASpeedThatIsNotFiniteHoldsThenEnds) {
    ClipAnimation* player = nullptr;
    startWith([&](Scene& s) {
        obj = s.createObject("Cart");
        player = obj->addComponent<ClipAnimation>();
        player->clip = slideClip(1.0f);
        player->wrapMode = WrapMode::Once;
    });
    frames(16);
    AnimationState* st = player->state("Slide");
    ASSERT_NE(st, nullptr);
    const float before = st->time();
    st->speed = std::numeric_limits<float>::quiet_NaN();
    // Both setters refuse the value and log an error, which gives the 2 counted below; the time
    // stays at 0.25.
    st->setTime(std::numeric_limits<float>::infinity());
    st->setNormalizedTime(std::numeric_limits<float>::quiet_NaN());
    frames(4);
    EXPECT_FLOAT_EQ(st->time(), before);
    EXPECT_TRUE(std::isfinite(x()));
    EXPECT_EQ(countLogContaining("not finite; refused", log::Level::Error), 2);
    EXPECT_EQ(countLogContaining("speed is not finite", log::Level::Warning), 1) << "once while it lasts";
    st->speed = 1.0f;
    // The clip needs 48 more frames from 0.25 to its end. The 64 given here are enough only if the
    // clock resumed from where it was held.
    frames(64);
    EXPECT_FALSE(player->isPlaying()) << "a clip played once still ends";
    EXPECT_FLOAT_EQ(x(), 10.0f);
}

// A looping state far shorter than a frame wraps more often per frame than cycle numbers can
// count; its events still come, at most the wrap cap's worth per frame.
TEST_F(AnimationTest, EventsOfAVanishinglyShortLoopStillArrive) {
    auto ctrl = std::make_shared<AnimatorController>();
    // One frame is about 1.6e36 lengths of this state, a count no integer cycle number can hold,
    // though it still fits in a float.
    AnimatorState& st = ctrl->addLayer("Base Layer").addState("Buzz", 1e-38f, true);
    st.events.push_back({0.0f, "Hit", std::nullopt});
    startAnimator(ctrl);
    frames(3);
    // At least one event a frame on average, and at most 17 a frame for the single event of this
    // state.
    EXPECT_GE(sink->calls.size(), 3u);
    EXPECT_LE(sink->calls.size(), 3u * 17u);
}

// A loop sped up far beyond its length (a ride's speed set to a huge number) must not hand its
// receivers an event for every one of thousands or millions of wraps each frame: the frame
// would take seconds. The events of the last few wraps still arrive, in every frame.
TEST_F(AnimationTest, AHugeSpeedOnALoopDeliversABoundedNumberOfEventsAFrame) {
    for (const bool clipPlayer : {true, false}) {
        // At 2e5 a frame covers 200000 / 64 = 3125 loops of the 1 s clip; at 1e30 the count is far
        // beyond any integer type.
        for (const float speed : {2e5f, 1e30f}) {
            ClipAnimation* player = nullptr;
            startWith([&](Scene& s) {
                obj = s.createObject("Cart");
                Asset<AnimationClip> clip = slideClip(1.0f);
                clip->wrapMode = WrapMode::Loop;
                clip->addEvent(0.25f, "Hit");
                clip->addEvent(0.75f, "Hit");
                if (clipPlayer) {
                    player = obj->addComponent<ClipAnimation>();
                    player->clip = clip;
                } else {
                    auto ctrl = std::make_shared<AnimatorController>();
                    AnimatorState& st = ctrl->addLayer("Base Layer").addState("Slide", 1.0f, true);
                    st.events = clip->events;
                    st.speed = speed;
                    obj->addComponent<Animator>()->controller = ctrl;
                }
                sink = obj->addComponent<AnimEventSink>();
            });
            frames(2);
            // The clip player gets its speed through its state, after the scene has started, while
            // the animator's state had it from the beginning. Counting from here leaves out events
            // of the first two frames in both cases.
            if (player) player->state("Slide")->speed = speed;
            const std::size_t before = sink->calls.size();
            frames(3);
            const std::size_t delivered = sink->calls.size() - before;
            EXPECT_GE(delivered, 3u) << clipPlayer << " " << speed;
            // Three frames, two events per loop and up to 17 loops a frame give a ceiling of 102.
            EXPECT_LE(delivered, 3u * 2u * 17u) << clipPlayer << " " << speed;
            // Each combination needs an empty runtime. The old one is destroyed before its
            // successor is built, so obj, sink and player dangle until the next round fills them
            // again.
            rt_.reset();
            RuntimeConfig config;
            config.frameDelta = kFrame;
            rt_ = std::make_unique<Runtime>(config);
        }
    }
}

}  // namespace
