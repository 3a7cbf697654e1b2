/*
 * Exercises the tween service against a stepped clock: when a tween reads its start, in which
 * frame it ends, how loops, delays and easing shape its value, and what killing or destroying
 * leaves behind. Tests create tweens through the free functions, step frames, then compare values,
 * completion flags and the service's count of active records. Frames last 1/64 s unless a test
 * sets another delta, so many expected values are plain fractions of 64. The heavier tests kill
 * and create tweens from inside callbacks or in long pseudo-random bursts, checked against a model
 * kept by the test.
 */
#include "engine/tween.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fixture.hpp"

using engine::Ease;
using engine::LoopType;
using engine::Vec3;
namespace tween = engine::tween;

namespace {

// A behaviour whose callbacks the tests fill in.
class TweenHost : public engine::Behaviour {
    ENGINE_COMPONENT(TweenHost, engine::Behaviour)
public:
    // Empty unless a test sets them, so each caller checks first: calling an empty std::function
    // throws.
    std::function<void(TweenHost&)> onAwake, onStart, onUpdate, onMark;
    // Raised before the onUpdate hook is called, so the hook sees 1 during the first update.
    int updates = 0;
    void Mark() {
        if (onMark) onMark(*this);
    }
    // The work is taken by value and kept in the coroutine frame, since the wait outlives the
    // caller's temporary.
    engine::Routine waitThen(double seconds, std::function<void()> fn) {
        co_await engine::waitSeconds(seconds);
        fn();
    }

protected:
    void awake() override {
        if (onAwake) onAwake(*this);
    }
    void start() override {
        if (onStart) onStart(*this);
    }
    void update() override {
        ++updates;
        if (onUpdate) onUpdate(*this);
    }
};

// Registers Mark under its name, which is what lets the tests reach it through invoke("Mark",
// ...).
void TweenHost::describe(engine::TypeBuilder<TweenHost>& b) { b.op("Mark", &TweenHost::Mark); }

// Allowance for values in mid-course, where float rounding shows. End values are mostly compared
// exactly, because a finished tween has to land on its target and not merely near it.
constexpr float kTol = 1e-5f;

class TweenTest : public support::EngineTest {
protected:
    void SetUp() override {
        startWith([this](engine::Scene& s) {
            box = s.createObject("Box");
            other = s.createObject("Other");
        });
    }
    engine::Tweens& tweens() { return rt().service<engine::Tweens>(); }
    float x() const { return box->transform().localPosition().x; }

    engine::SceneObject* box = nullptr;
    engine::SceneObject* other = nullptr;
};

// ---- start values and timing -----------------------------------------------------------------

TEST_F(TweenTest, StartValueIsReadAtFirstAdvanceAfterPendingStarts) {
    // The grow tween is made at wake-up; start() (step 2 of frame 1) zeroes the scale before the
    // tween's first advance (step 7 of frame 1), so it grows from nothing.
    engine::SceneObject* window = nullptr;
    scene("Windows", [&](engine::Scene& s) {
        window = s.createObject("Window");
        window->transform().setLocalScale(Vec3(2.0f));
        auto* host = window->addComponent<TweenHost>();
        // Made while the scene is being built, with a target equal to the current scale. Had the
        // start been read here, the tween would run from 2 to 2 and show nothing.
        host->onAwake = [](TweenHost& h) { tween::scaleLocal(h.transform(), Vec3(2.0f), 1.0f); };
        host->onStart = [](TweenHost& h) { h.transform().setLocalScale(Vec3(0.0f)); };
    });
    rt().loadScene("Windows", engine::LoadMode::Additive);
    frames(1);  // built at step 11
    EXPECT_EQ(window->transform().localScale(), Vec3(2.0f));  // created, not advanced yet
    frames(1);
    // One of the 64 advances of a one-second tween has run since start() zeroed the scale: 2 *
    // 1/64.
    EXPECT_NEAR(window->transform().localScale().x, 2.0f / 64.0f, kTol);
    frames(63);
    EXPECT_EQ(window->transform().localScale(), Vec3(2.0f));
}

TEST_F(TweenTest, TargetMovedBeforeTheFirstAdvanceStartsFromItsNewPlace) {
    frames(3);
    tween::moveLocal(box->transform(), Vec3(10.0f, 0.0f, 0.0f), 0.5f);
    // Moved after the tween was made but before its first advance, so the course runs from 4 to
    // 10. Half a second is 32 frames, and the first covers 6 * 1/32.
    box->transform().setLocalPosition(Vec3(4.0f, 0.0f, 0.0f));
    frames(1);
    EXPECT_NEAR(x(), 4.0f + 6.0f * (1.0f / 32.0f), kTol);
    frames(31);
    EXPECT_EQ(x(), 10.0f);
}

TEST_F(TweenTest, DelayPostponesTheStartReading) {
    tween::moveLocal(box->transform(), Vec3(10.0f, 0.0f, 0.0f), 1.0f).setDelay(0.5f);
    runFor(0.25);
    EXPECT_EQ(x(), 0.0f);
    // The delay still has 0.25 s to run, so this move becomes the starting point.
    box->transform().setLocalPosition(Vec3(2.0f, 0.0f, 0.0f));
    runFor(0.75);  // t = 1.0: half-way through, from where it was when the delay ended
    // The tween proper began at 0.5 s and is half done at 1.0 s: 2 + (10 - 2) * 0.5 = 6.
    EXPECT_NEAR(x(), 6.0f, kTol);
    runFor(0.5);
    EXPECT_EQ(x(), 10.0f);
    EXPECT_FALSE(tween::isTweening(box));
}

struct SameFrameCase {
    double frameDelta;
    float seconds;
};

class TweenClockTest : public support::EngineTest, public ::testing::WithParamInterface<SameFrameCase> {};

// The tween, the tween library's delayed call, a delayed call by name and a routine wait of the
// same length, all begun together, end in one frame: the first whose time is due.
TEST_P(TweenClockTest, EndsInTheFrameOfDelayedCallsAndWaitsOfTheSameLength) {
    const double delta = GetParam().frameDelta;
    const float d = GetParam().seconds;
    rt().setFrameDelta(delta);
    // -1 means not yet happened. Frame numbers are never negative, so a callback that does not
    // come cannot be mistaken for one that came at the start.
    std::int64_t tweenEnd = -1, libCall = -1, invoked = -1, waited = -1;
    double begun = 0.0;
    float lastValue = -1.0f;
    startWith([&](engine::Scene& s) {
        auto* host = s.createObject("Host")->addComponent<TweenHost>();
        host->onMark = [&](TweenHost&) { invoked = rt().frameCount(); };
        host->onUpdate = [&](TweenHost& h) {
            // Beginning in the third update puts the start at a time other than zero, in the
            // middle of a frame, and makes all four begin at the same game time.
            if (h.updates != 3) return;
            begun = rt().time();
            tween::value(&h, 0.0f, 1.0f, d, [&](float v) { lastValue = v; })
                .onComplete([&] { tweenEnd = rt().frameCount(); });
            tween::delayedCall(d, [&] { libCall = rt().frameCount(); }, &h);
            h.invoke("Mark", static_cast<double>(d));
            h.startRoutine(h.waitThen(static_cast<double>(d), [&] { waited = rt().frameCount(); }));
        };
    });
    std::int64_t expected = -1;
    // The limit on frames turns a tween that never ends into a failed comparison instead of an
    // endless loop.
    for (int i = 0; i < 2000 && tweenEnd < 0; ++i) {
        frames(1);
        // Works out the due frame independently of the four: the first one whose time reaches
        // begun + d. At 1/64 s, 0.3 s is 19.2 frames, so starting in frame 3 it is frame 23. The
        // small slack absorbs rounding in the sums of frame times.
        if (expected < 0 && rt().frameCount() > 3 && rt().time() >= begun + static_cast<double>(d) - 1e-6)
            expected = rt().frameCount();
        if (tweenEnd < 0 && begun > 0.0) {
            // Until the completion has run, the setter must not have been given the final value,
            // so the value and the callback arrive in the same frame.
            EXPECT_LT(lastValue, 1.0f);
        }
    }
    EXPECT_EQ(tweenEnd, expected);
    EXPECT_EQ(libCall, expected);
    EXPECT_EQ(invoked, expected);
    EXPECT_EQ(waited, expected);
    EXPECT_EQ(lastValue, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, TweenClockTest,
                         ::testing::Values(SameFrameCase{1.0 / 64.0, 0.5f}, SameFrameCase{1.0 / 64.0, 0.3f},
                                           SameFrameCase{1.0 / 72.0, 0.3f}, SameFrameCase{1.0 / 72.0, 2.5f},
                                           SameFrameCase{1.0 / 72.0, 1.0f / 3.0f},
                                           SameFrameCase{1.0 / 90.0, 0.8f}, SameFrameCase{1.0 / 90.0, 0.01f}));

struct RateCase {
    int fps;
    float seconds;
};

class ExactClockTest : public support::EngineTest, public ::testing::WithParamInterface<RateCase> {};

// Game time is summed in double from the frame delta, never from the float-rounded deltaTime:
// everything begun at time 0 ends on the first frame whose exact time k / fps reaches its due.
TEST_P(ExactClockTest, DuesEndOnTheFirstFrameWhoseExactTimeReachesThem) {
    // The rate is kept as a whole number so that the expected frame can be calculated directly and
    // not from an accumulated time.
    const int fps = GetParam().fps;
    const float d = GetParam().seconds;
    rt().setFrameDelta(1.0 / fps);
    std::int64_t tweenEnd = -1, libCall = -1, invoked = -1, waited = -1;
    startWith([&](engine::Scene& s) {
        auto* host = s.createObject("Host")->addComponent<TweenHost>();
        host->onMark = [&](TweenHost&) { invoked = rt().frameCount(); };
        // Everything begins at wake-up, before the first frame and at time 0, so frame k has the
        // exact time k / fps.
        host->onAwake = [&](TweenHost& h) {
            tween::value(&h, 0.0f, 1.0f, d, [](float) {}).onComplete([&] { tweenEnd = rt().frameCount(); });
            tween::delayedCall(d, [&] { libCall = rt().frameCount(); }, &h);
            h.invoke("Mark", static_cast<double>(d));
            h.startRoutine(h.waitThen(static_cast<double>(d), [&] { waited = rt().frameCount(); }));
        };
    });
    // 2.5 s at 25 frames per second is 62.5 frames, so frame 63. At 144 frames per second, 120 s
    // is exactly 17280 frames; an error that built up over that many additions would shift the end
    // by one.
    const auto expected = static_cast<std::int64_t>(std::ceil(static_cast<double>(d) * fps));
    while (rt().frameCount() < expected + 2) frames(1);
    // Two frames beyond the expected one have been run, so an end that came late appears here as a
    // wrong number and not as -1.
    EXPECT_EQ(waited, expected);
    EXPECT_EQ(invoked, expected);
    EXPECT_EQ(libCall, expected);
    EXPECT_EQ(tweenEnd, expected);
}

// Crosses eight frame rates with four durations, 32 cases. The one- and two-minute ones are there
// for drift, which a short run would not reveal.
std::vector<RateCase> rateCases() {
    std::vector<RateCase> out;
    for (int fps : {25, 50, 60, 72, 75, 90, 120, 144})
        for (float s : {0.5f, 2.5f, 60.0f, 120.0f}) out.push_back({fps, s});
    return out;
}

INSTANTIATE_TEST_SUITE_P(FrameRates, ExactClockTest, ::testing::ValuesIn(rateCases()),
                         [](const ::testing::TestParamInfo<RateCase>& i) {
                             // Test names may hold only letters, digits and underscores, so the
                             // seconds are written in tenths: 2.5 s at 60 frames per second
                             // becomes 60fps_25ds.
                             return std::to_string(i.param.fps) + "fps_" +
                                    std::to_string(static_cast<int>(i.param.seconds * 10.0f)) + "ds";
                         });

TEST_F(TweenTest, TimeScaleZeroHoldsTweensAndTheirDelayedCalls) {
    bool called = false;
    tween::moveLocal(box->transform(), Vec3(8.0f, 0.0f, 0.0f), 1.0f);
    tween::delayedCall(1.0f, [&] { called = true; });
    runFor(0.5);
    rt().setTimeScale(0.0f);
    // 200 frames are over three seconds at normal speed, far more than the half second that the
    // tween and the call have left.
    frames(200);
    EXPECT_NEAR(x(), 4.0f, kTol);
    EXPECT_FALSE(called);
    rt().setTimeScale(1.0f);
    runFor(0.5);
    EXPECT_EQ(x(), 8.0f);
    EXPECT_TRUE(called);
}

TEST_F(TweenTest, ANaNDelayCountsAsNoneSoTheCallStillComes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    int calls = 0;
    tween::delayedCall(nan, [&] { ++calls; });
    // The NaN adds nothing to the call's own 0.25 s: it does not fire in the first frame, and it
    // does fire after the quarter second that follows.
    tween::delayedCall(0.25f, [&] { ++calls; }).setDelay(nan);
    frames(1);
    EXPECT_EQ(calls, 1);
    runFor(0.25);
    EXPECT_EQ(calls, 2);
}

TEST_F(TweenTest, RunsWhileItsObjectIsInactive) {
    tween::moveLocal(box->transform(), Vec3(8.0f, 0.0f, 0.0f), 1.0f);
    box->setActive(false);
    runFor(1.0);
    EXPECT_EQ(x(), 8.0f);
}

TEST_F(TweenTest, TheNewestWritesLastAndTheOlderGoesOnAfterIt) {
    tween::moveLocal(box->transform(), Vec3(10.0f, 0.0f, 0.0f), 1.0f);
    // Both tweens write the same position in each frame, in the order they were made, so the
    // younger one's value is what remains. The older keeps counting from its own start, and its
    // course shows again once the younger has ended.
    tween::moveLocal(box->transform(), Vec3(-10.0f, 0.0f, 0.0f), 0.25f);
    runFor(0.125);
    // The second began after the first had written its first step in the same pass.
    const float secondFrom = 10.0f / 64.0f;
    // Eight of the second tween's sixteen frames have passed, so it is half-way between 10/64 and
    // -10.
    EXPECT_NEAR(x(), secondFrom + (-10.0f - secondFrom) * 0.5f, kTol);
    runFor(0.125);
    EXPECT_EQ(x(), -10.0f);
    runFor(0.25);  // the first read 0 at its first advance and keeps its own course
    EXPECT_NEAR(x(), 5.0f, kTol);
    runFor(0.5);
    EXPECT_EQ(x(), 10.0f);
}

TEST_F(TweenTest, RotationTakesTheShortestPathAndLandsOnTheTarget) {
    tween::rotateLocal(box->transform(), Vec3(0.0f, 270.0f, 0.0f), 1.0f);
    runFor(0.5);
    // From 0 to 270 degrees the short way is 90 degrees backwards. Half of that is -45, which
    // reads as 315; the long way would show 135.
    EXPECT_NEAR(box->transform().localEulerAngles().y, 315.0f, 1e-3f);
    runFor(0.5);
    // Compares the rotations by the angle between them, because different Euler triples can
    // describe one orientation.
    EXPECT_LT(engine::math::angle(box->transform().localRotation(), engine::math::fromEuler(Vec3(0.0f, 270.0f, 0.0f))),
              1e-3f);

    // A world rotation under a turned parent ends at the world target.
    other->transform().setLocalEulerAngles(Vec3(0.0f, 45.0f, 0.0f));
    box->transform().setParent(&other->transform());
    tween::rotate(box->transform(), Vec3(0.0f, 90.0f, 0.0f), 0.5f);
    runFor(0.5);
    EXPECT_NEAR(box->transform().eulerAngles().y, 90.0f, 1e-3f);
    // The parent supplies 45 of the 90 degrees, so the local angle has to end at the other 45.
    EXPECT_NEAR(box->transform().localEulerAngles().y, 45.0f, 1e-3f);
}

TEST_F(TweenTest, WorldMoveAndColourReadTheirStartsLikeTheOthers) {
    other->transform().setLocalPosition(Vec3(0.0f, 0.0f, 5.0f));
    box->transform().setParent(&other->transform(), false);
    tween::move(box->transform(), Vec3(4.0f, 0.0f, 5.0f), 1.0f);
    engine::Color c{1.0f, 1.0f, 1.0f, 1.0f};
    // A colour tween knows its subject only through the getter and setter, with the object serving
    // as its target. The getter is called at the first advance, not here.
    tween::color(box, [&] { return c; }, [&](const engine::Color& v) { c = v; }, engine::Color{0.0f, 0.0f, 0.0f, 0.0f},
                 1.0f);
    c.g = 0.0f;  // changed before the first advance: the fade starts from here
    runFor(0.5);
    EXPECT_NEAR(box->transform().position().x, 2.0f, kTol);
    EXPECT_NEAR(c.r, 0.5f, kTol);
    // Green was already zero when the start was read, so it fades from 0 to 0 and stays there. A
    // reading taken at creation would give 0.5.
    EXPECT_NEAR(c.g, 0.0f, kTol);
    runFor(0.5);
    EXPECT_NEAR(box->transform().position().x, 4.0f, kTol);
    EXPECT_NEAR(box->transform().position().z, 5.0f, kTol);
    EXPECT_EQ(c, (engine::Color{0.0f, 0.0f, 0.0f, 0.0f}));
}

// ---- loops -----------------------------------------------------------------------------------

struct LoopCase {
    const char* name;
    LoopType type;
    int loops;
    Ease curve;
    // Times are absolute from the start of the run and have to rise, since the test advances by
    // the difference to the current time.
    std::vector<std::pair<double, float>> samples;  // time -> value
    double endsAt;                                  // < 0: never within the run
    // Compared only when endsAt is not negative; an endless loop has no final value.
    float endValue;
};

class TweenLoopTest : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoopTest, LegsAndCompletion) {
    const LoopCase& c = GetParam();
    float v = -1.0f;
    double completedAt = -1.0;
    tween::value(box, 0.0f, 1.0f, 1.0f, [&](float x) { v = x; })
        .setLoops(c.loops, c.type)
        .setEase(c.curve)
        .onComplete([&] { completedAt = rt().time(); });
    for (auto [t, expected] : c.samples) {
        // Turns the absolute sample time into a step from now. The sample times are multiples of a
        // quarter second, so they fall exactly on frames.
        runFor(t - rt().time());
        EXPECT_NEAR(v, expected, kTol) << "at " << t;
    }
    // Eight seconds in total lie well beyond the longest finite case, which ends at 3 s, so a loop
    // that went on past its count would be noticed.
    runFor(8.0 - rt().time());
    if (c.endsAt < 0.0) {
        EXPECT_LT(completedAt, 0.0);
        EXPECT_TRUE(tween::isTweening(box));
    } else {
        // Completion comes once, after the last leg. With an even count of yoyo legs the value
        // finishes back at its start, so the end value is 0 although the tween has completed.
        EXPECT_DOUBLE_EQ(completedAt, c.endsAt);
        EXPECT_EQ(v, c.endValue);
        EXPECT_FALSE(tween::isTweening(box));
    }
}

// YoyoEased shows how the way back is calculated: at 1.25 s the second leg is a quarter done, so
// the curve is read at 0.75 and gives 0.75 * 0.75 = 0.5625. Easing the return leg afresh would
// give 0.9375. The case names become test names, so they have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Loops, TweenLoopTest,
    ::testing::Values(
        LoopCase{"Once", LoopType::Restart, 1, Ease::Linear, {{0.5, 0.5f}}, 1.0, 1.0f},
        LoopCase{"RestartThree", LoopType::Restart, 3, Ease::Linear, {{0.5, 0.5f}, {1.25, 0.25f}, {2.75, 0.75f}}, 3.0,
                 1.0f},
        LoopCase{"YoyoTwo", LoopType::Yoyo, 2, Ease::Linear, {{0.5, 0.5f}, {1.25, 0.75f}, {1.75, 0.25f}}, 2.0, 0.0f},
        LoopCase{"YoyoThree", LoopType::Yoyo, 3, Ease::Linear, {{1.5, 0.5f}, {2.25, 0.25f}}, 3.0, 1.0f},
        // The way back mirrors the way out in time.
        LoopCase{"YoyoEased", LoopType::Yoyo, 2, Ease::InQuad, {{0.5, 0.25f}, {1.25, 0.5625f}}, 2.0, 0.0f},
        LoopCase{"YoyoEndless", LoopType::Yoyo, -1, Ease::Linear, {{0.25, 0.25f}, {5.25, 0.75f}, {6.5, 0.5f}}, -1.0,
                 0.0f},
        LoopCase{"RestartEndless", LoopType::Restart, -1, Ease::Linear, {{4.5, 0.5f}, {7.75, 0.75f}}, -1.0, 0.0f},
        LoopCase{"ZeroCountsAsOne", LoopType::Yoyo, 0, Ease::Linear, {{0.5, 0.5f}}, 1.0, 1.0f}),
    [](const ::testing::TestParamInfo<LoopCase>& i) { return std::string(i.param.name); });

// ---- killing ---------------------------------------------------------------------------------

TEST_F(TweenTest, KillByIdStopsOneTweenWithoutItsCompletion) {
    bool aDone = false, bDone = false;
    float b = 0.0f;
    auto a = tween::moveLocal(box->transform(), Vec3(8.0f, 0.0f, 0.0f), 1.0f).onComplete([&] { aDone = true; });
    tween::value(box, 0.0f, 1.0f, 1.0f, [&](float v) { b = v; }).onComplete([&] { bDone = true; });
    runFor(0.5);
    tween::kill(a.id());
    runFor(1.0);
    // The object stays where the killed tween left it, half-way to 8; killing neither finishes nor
    // rewinds.
    EXPECT_NEAR(x(), 4.0f, kTol);
    EXPECT_FALSE(aDone);
    EXPECT_TRUE(bDone);
    EXPECT_EQ(b, 1.0f);
}

TEST_F(TweenTest, KilledFromItsOwnCallbacksItSkipsItsCompletion) {
    // The setter kills its own tween on the last advance; the delayed call kills itself.
    for (float duration : {0.5f, 0.0f}) {
        bool done = false, callDone = false;
        int id = 0;
        // The setter captures id by reference and reads it after the assignment, since value()
        // returns before the first advance. A duration of zero makes the first advance also the
        // last.
        id = tween::value(box, 0.0f, 1.0f, duration, [&](float v) {
                 if (v == 1.0f) tween::kill(id);
             }).onComplete([&] { done = true; });
        int callId = 0;
        // The call has already begun its work when it kills itself, yet the completion attached to
        // it must still be dropped.
        callId = tween::delayedCall(duration, [&] { tween::kill(callId); }).onComplete([&] { callDone = true; });
        runFor(1.0);
        EXPECT_FALSE(done) << duration;
        EXPECT_FALSE(callDone) << duration;
    }
}

TEST_F(TweenTest, StaleAndUnknownIdsTouchNothingAndIdsAreNeverReused) {
    auto first = tween::value(box, 0.0f, 1.0f, 0.1f, [](float) {});
    runFor(0.25);  // ended
    bool done = false;
    auto second = tween::moveLocal(box->transform(), Vec3(8.0f, 0.0f, 0.0f), 1.0f).onComplete([&] { done = true; });
    // An ended id, zero, a negative number and an id not handed out yet: none of them may touch
    // the second tween, which is still running.
    for (int id : {first.id(), 0, -1, second.id() + 1000}) tween::kill(id);
    // Settings made through a handle whose tween has ended are ignored. If they reached the live
    // tween, it would loop without end, wait three seconds or run the failing completion.
    first.setLoops(-1).setDelay(3.0f).onComplete([] { FAIL() << "stale handle reached a tween"; });
    runFor(1.0);
    EXPECT_TRUE(done);
    EXPECT_EQ(x(), 8.0f);

    std::vector<int> ids{first.id(), second.id()};
    for (int i = 0; i < 20; ++i) {
        auto h = i % 2 ? tween::delayedCall(1.0f, [] {}) : tween::scaleLocal(box->transform(), Vec3(1.0f), 1.0f);
        // Kills every third record at once, so places become free while further tweens are made.
        // The ids must keep rising all the same.
        if (i % 3 == 0) tween::kill(h);
        ids.push_back(h.id());
    }
    for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]);
}

TEST_F(TweenTest, KillTweensOfEndsTheObjectsTweensAndTiedCallsSilently) {
    auto* comp = box->addComponent<TweenHost>();
    int completions = 0, calls = 0;
    float compValue = 0.0f;
    tween::moveLocal(box->transform(), Vec3(8.0f, 0.0f, 0.0f), 1.0f).onComplete([&] { ++completions; });
    // This tween's target is the component, not the object, yet killing by object has to find it
    // as well.
    tween::value(comp, 0.0f, 1.0f, 1.0f, [&](float v) { compValue = v; }).onComplete([&] { ++completions; });
    tween::delayedCall(0.75f, [&] { ++calls; }, box);
    tween::delayedCall(0.75f, [&] { ++calls; }, comp).onComplete([&] { ++completions; });
    // Survivors: another object's tween and an untied delayed call.
    bool otherDone = false, untied = false;
    tween::moveLocal(other->transform(), Vec3(1.0f, 0.0f, 0.0f), 1.0f).onComplete([&] { otherDone = true; });
    tween::delayedCall(0.75f, [&] { untied = true; });

    runFor(0.5);
    EXPECT_TRUE(tween::isTweening(box));
    // Remembered at the moment of the kill, so that a single later call of the setter would show.
    float compAtKill = compValue;
    tween::killTweensOf(box);
    EXPECT_FALSE(tween::isTweening(box));
    EXPECT_FALSE(tween::isTweening(comp));
    // Runs past 0.75 s and 1.0 s, the times at which the calls and tweens would have finished.
    runFor(1.0);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(calls, 0);
    EXPECT_NEAR(x(), 4.0f, kTol);
    EXPECT_EQ(compValue, compAtKill);
    EXPECT_TRUE(otherDone);
    EXPECT_TRUE(untied);
}

TEST_F(TweenTest, KillTweensOfAComponentSparesTheRestOfItsObject) {
    auto* comp = box->addComponent<TweenHost>();
    bool compDone = false, moveDone = false;
    tween::value(comp, 0.0f, 1.0f, 1.0f, [](float) {}).onComplete([&] { compDone = true; });
    tween::moveLocal(box->transform(), Vec3(8.0f, 0.0f, 0.0f), 1.0f).onComplete([&] { moveDone = true; });
    tween::killTweensOf(comp);
    runFor(1.0);
    EXPECT_FALSE(compDone);
    EXPECT_TRUE(moveDone);

    // The transform stands for its whole object.
    compDone = false;
    tween::value(comp, 0.0f, 1.0f, 1.0f, [](float) {}).onComplete([&] { compDone = true; });
    // Naming the transform reaches tweens of the object's other components, whereas naming an
    // ordinary component, as above, ends that component's own.
    tween::killTweensOf(&box->transform());
    runFor(1.0);
    EXPECT_FALSE(compDone);
}

// Killing everything of a target, by id or by target, must leave it trackable for new tweens.
TEST_F(TweenTest, ATargetKilledBareTakesNewTweens) {
    auto* comp = box->addComponent<TweenHost>();
    auto oldMove = tween::moveLocal(box->transform(), Vec3(8.0f, 0.0f, 0.0f), 1.0f);
    tween::value(comp, 0.0f, 1.0f, 1.0f, [](float) {});
    tween::kill(oldMove);
    tween::killTweensOf(comp);
    // By now nothing of the object is left to kill; the call has to cope with a target that has no
    // live records.
    tween::killTweensOf(box);
    EXPECT_FALSE(tween::isTweening(box));
    for (int round = 0; round < 2; ++round) {
        bool moveDone = false, compDone = false;
        tween::moveLocal(box->transform(), Vec3(1.0f, 0.0f, 0.0f), 1.0f).onComplete([&] { moveDone = true; });
        tween::value(comp, 0.0f, 1.0f, 1.0f, [](float) {}).onComplete([&] { compDone = true; });
        EXPECT_TRUE(tween::isTweening(box));
        EXPECT_TRUE(tween::isTweening(comp));
        // The old id is used again while the same target has a fresh tween, which has to survive
        // it.
        tween::kill(oldMove);  // long gone: nothing happens
        if (round == 0) tween::killTweensOf(&box->transform());
        else tween::killTweensOf(comp);
        EXPECT_EQ(tween::isTweening(comp), false);
        // Round 0 kills through the transform and so ends both tweens. Round 1 kills by component
        // and leaves the object's move running, which then completes.
        EXPECT_EQ(tween::isTweening(box), round == 1);
        runFor(1.5);
        EXPECT_FALSE(compDone);
        EXPECT_EQ(moveDone, round == 1);
    }
}

TEST_F(TweenTest, CallbacksMayCreateAndKillTweens) {
    float c = 0.0f;
    int dFirstFrame = -1;
    int selfKill = 0;
    // An empty handle for now. The completion below captures it by reference, so it sees the real
    // tween assigned further down.
    auto cTween = engine::TweenHandle();
    auto a = tween::value(box, 0.0f, 1.0f, 0.5f, [](float) {});
    a.onComplete([&] {
        tween::kill(a.id());  // its own id: already ended
        tween::kill(cTween.id());
        // A tween made inside a completion joins from the next frame on: it is not advanced in the
        // pass that created it.
        tween::value(box, 0.0f, 1.0f, 0.5f, [&](float) {
            if (dFirstFrame < 0) dFirstFrame = static_cast<int>(rt().frameCount());
        });
        ++selfKill;
    });
    cTween = tween::value(box, 0.0f, 1.0f, 1.0f, [&](float v) { c = v; });
    runFor(0.5);  // a ends at frame 32, before c's advance in that frame
    EXPECT_EQ(selfKill, 1);
    // In frame 32 the first tween, being older, is advanced first and kills this one before its
    // turn, so the last value is that of frame 31.
    EXPECT_NEAR(c, 31.0f / 64.0f, kTol);
    EXPECT_EQ(dFirstFrame, -1);
    frames(1);
    EXPECT_EQ(dFirstFrame, 33);
    runFor(1.0);
    EXPECT_NEAR(c, 31.0f / 64.0f, kTol);
}

TEST_F(TweenTest, ADelayedCallMayKillOneDueInTheSameFrame) {
    std::vector<std::string> order;
    engine::TweenHandle second;
    tween::delayedCall(0.5f, [&] {
        order.push_back("first");
        // Both calls are due in this frame. The second is still waiting for its turn when it is
        // killed, so it must be looked up again before it runs, not merely taken from a list made
        // earlier.
        tween::kill(second);
        // A zero delay inside a running call means the next frame. If it could run in the same
        // pass, a call that keeps renewing itself would never let the frame finish.
        tween::delayedCall(0.0f, [&] { order.push_back("made in a call"); });
    });
    second = tween::delayedCall(0.5f, [&] { order.push_back("second"); });
    tween::delayedCall(0.25f, [&] { order.push_back("earlier"); });
    runFor(0.5);
    EXPECT_EQ(order, (std::vector<std::string>{"earlier", "first"}));
    frames(1);
    EXPECT_EQ(order.back(), "made in a call");

    // Calls that fall due in one frame run in due order, not creation order.
    order.clear();
    tween::delayedCall(0.3f, [&] { order.push_back("later"); });
    // 0.3 s is 19.2 frames and 0.297 s is about 19.01, so both fall due in the twentieth frame
    // from here, and only their exact times can order them.
    tween::delayedCall(0.297f, [&] { order.push_back("sooner"); });
    runFor(0.3125);
    EXPECT_EQ(order, (std::vector<std::string>{"sooner", "later"}));
}

TEST_F(TweenTest, DestroyedTargetIsDroppedSilently) {
    auto* comp = other->addComponent<TweenHost>();
    int completions = 0, setterCalls = 0;
    tween::moveLocal(box->transform(), Vec3(8.0f, 0.0f, 0.0f), 1.0f).onComplete([&] { ++completions; });
    tween::delayedCall(1.0f, [&] { ++completions; }, box);
    tween::value(comp, 0.0f, 1.0f, 1.0f, [&](float) { ++setterCalls; }).onComplete([&] { ++completions; });
    runFor(0.5);
    int callsBefore = setterCalls;
    // Destruction is carried out at the end of the next frame. Until then the targets are alive,
    // and the tweens advance one last time.
    rt().destroy(box);
    rt().destroy(comp);
    clearLog();
    runFor(1.0);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(setterCalls, callsBefore + 1);  // the destroying frame still advanced it
    EXPECT_EQ(tweens().activeCount(), 0);
    // Losing a target is ordinary and leaves no message, in contrast to a callback that throws.
    EXPECT_EQ(countLogContaining("Skipped"), 0);
}

TEST_F(TweenTest, ADelayedCallWhoseTargetDiesLetsGoOfItsWorkLongBeforeItsDueTime) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> held = token;
    // The call's captured token is the last owner after the reset below, so the weak pointer tells
    // exactly when the record lets go of its function. The due time is about 32 years away and
    // cannot be the reason.
    tween::delayedCall(1e9f, [token] {}, other);
    token.reset();
    frames(2);
    EXPECT_FALSE(held.expired());
    rt().destroy(other);
    frames(2);
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(tweens().activeCount(), 0);
}

TEST_F(TweenTest, FailingSetterOrCompletionIsSkippedAndOthersGoOn) {
    int setterRuns = 0;
    bool later = false;
    tween::value(box, 0.0f, 1.0f, 1.0f, [&](float) {
        ++setterRuns;
        // A setter that throws ends its tween: it is not tried again in the next frame, hence the
        // single run, and the two tweens beside it go on.
        throw engine::MissingReference("gone");
    });
    tween::value(box, 0.0f, 1.0f, 0.25f, [](float) {}).onComplete([] { throw std::runtime_error("boom"); });
    tween::value(box, 0.0f, 1.0f, 0.5f, [](float) {}).onComplete([&] { later = true; });
    runFor(1.0);
    EXPECT_EQ(setterRuns, 1);
    EXPECT_TRUE(later);
    // One message from the throwing setter and one from the throwing completion; the exception
    // type makes no difference.
    EXPECT_EQ(countLogContaining("Skipped tween", engine::log::Level::Debug), 2);
}

// Swept records' places are used again: whatever mix of kills came before, each target must
// answer for exactly its own live tweens, and no old id may reach a new tween.
TEST_F(TweenTest, RecordsMadeAfterKillsAndSweepsAnswerOnlyForThemselves) {
    auto* boxComp = box->addComponent<TweenHost>();
    auto* otherComp = other->addComponent<TweenHost>();
    engine::SceneObject* objects[] = {box, other};
    engine::Component* comps[] = {boxComp, otherComp};
    // The test's own record of what it has made. live is changed by the same rules the service
    // should follow, and the two are compared after each burst.
    struct Made {
        int id;
        int object;  // 0 or 1
        bool onComp;
        bool call;
        bool live = true;
    };
    std::vector<Made> made;
    // A fixed seed gives the same sequence of operations in every run, so a failure can be
    // repeated.
    unsigned seed = 12345;
    auto next = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        // Takes the upper bits because the low bits of such a generator repeat after very short
        // periods.
        return (seed >> 16) % n;
    };
    auto expectMatches = [&](int burst) {
        int live = 0;
        bool tweening[2][2] = {};  // [object][on its component]
        for (const Made& m : made) {
            if (!m.live) continue;
            ++live;
            // A delayed call tied to a target counts as active but does not make that target
            // report a tween.
            if (m.call) continue;
            // A tween on the component marks the object too, while a tween on the object's
            // transform does not mark the component.
            tweening[m.object][0] = true;
            if (m.onComp) tweening[m.object][1] = true;
        }
        // An ASSERT leaves only this lambda, not the whole test, so later bursts still run after a
        // wrong count.
        ASSERT_EQ(tweens().activeCount(), live) << burst;
        for (int o = 0; o < 2; ++o) {
            EXPECT_EQ(tween::isTweening(objects[o]), tweening[o][0]) << burst << " object " << o;
            EXPECT_EQ(tween::isTweening(&objects[o]->transform()), tweening[o][0]) << burst << " object " << o;
            EXPECT_EQ(tween::isTweening(comps[o]), tweening[o][1]) << burst << " component " << o;
        }
    };
    // Bursts of several hundred operations, so sweeps also come from kills between frames.
    for (int burst = 0; burst < 12; ++burst) {
        for (int op = 0; op < 400; ++op) {
            const int o = static_cast<int>(next(2));
            // Of the six equally likely choices, two make a tween, one makes a tied call, two kill
            // by id and one kills by target. New records therefore keep meeting places freed
            // shortly before.
            switch (next(6)) {
                case 0:
                case 1: {
                    const bool onComp = next(2) == 1;
                    // Lasts 10000 s, so no tween ends by itself during the test and kills remain
                    // the one way for a record to leave.
                    int id = onComp ? tween::value(comps[o], 0.0f, 1.0f, 1e4f, [](float) {}).id()
                                    : tween::moveLocal(objects[o]->transform(), Vec3(1.0f), 1e4f).id();
                    made.push_back({id, o, onComp, false});
                    break;
                }
                case 2: {
                    const bool onComp = next(2) == 1;
                    int id = tween::delayedCall(1e4f, [] {}, onComp ? static_cast<engine::Object*>(comps[o]) : objects[o]).id();
                    made.push_back({id, o, onComp, true});
                    break;
                }
                case 3:
                case 4:
                    if (!made.empty()) {
                        // The pick may be a record killed long ago. Its id must then do nothing,
                        // even if its place now holds another tween.
                        Made& m = made[next(static_cast<unsigned>(made.size()))];
                        tween::kill(m.id);
                        m.live = false;
                    }
                    break;
                default: {
                    // 0 names the object, 1 its transform and 2 the component. The first two stand
                    // for the whole object, so the model drops all its records; the third drops
                    // the component's alone. Tied calls go along with the tweens.
                    const unsigned which = next(3);
                    if (which == 2) tween::killTweensOf(comps[o]);
                    else tween::killTweensOf(which == 0 ? static_cast<engine::Object*>(objects[o]) : &objects[o]->transform());
                    for (Made& m : made)
                        if (m.object == o && (which != 2 || m.onComp)) m.live = false;
                }
            }
        }
        // Compared twice: first while killed records may still wait to be swept, then after a
        // frame has cleared them. The answers have to be the same.
        expectMatches(burst);
        frames(1);
        expectMatches(burst);
    }
    // Killing every id ever handed out ends exactly what is left.
    for (const Made& m : made) tween::kill(m.id);
    EXPECT_EQ(tweens().activeCount(), 0);
    EXPECT_FALSE(tween::isTweening(box));
    EXPECT_FALSE(tween::isTweening(other));
}

// A callback's captures go when its record is swept; what they do as they go (here: kill one
// tween and make another) must find the service whole, whether the sweep comes at the end of
// the frame or before a new tween once many are dead.
TEST_F(TweenTest, CapturesLetGoOfAtTheSweepMayKillAndMakeTweens) {
    struct OnRelease {
        explicit OnRelease(std::function<void()> f) : fn(std::move(f)) {}
        // Runs the stored work when the last owner lets go. It is held through a shared_ptr, so
        // copies of the capturing lambda share one object and the work runs once.
        ~OnRelease() {
            if (fn) fn();
        }
        std::function<void()> fn;
    };
    for (bool manyKills : {false, true}) {
        bool victimDone = false, madeDone = false, released = false;
        auto victim = tween::value(other, 0.0f, 1.0f, 1.0f, [](float) {}).onComplete([&] { victimDone = true; });
        // The work refers to local variables of this pass, so the release has to come before the
        // pass ends; the frame stepped below sees to that.
        auto guard = std::make_shared<OnRelease>([&] {
            released = true;
            tween::kill(victim);
            tween::moveLocal(other->transform(), Vec3(3.0f, 0.0f, 0.0f), 0.5f).onComplete([&] { madeDone = true; });
        });
        auto doomed = tween::value(box, 0.0f, 1.0f, 1.0f, [guard](float) {});
        guard.reset();  // the setter holds the only one now
        std::vector<int> fillers;
        // Enough records to tell the two paths apart: killed in bulk they make the service sweep
        // before the next tween, left alive they leave the sweep to the end of the frame.
        for (int i = 0; i < 300; ++i) fillers.push_back(tween::scaleLocal(box->transform(), Vec3(1.0f), 1.0f).id());
        tween::kill(doomed);
        if (manyKills) {
            for (int id : fillers) tween::kill(id);
            // The tween whose creation finds many dead records. The release may then kill the
            // victim and make its own tween while this one is still being added.
            tween::scaleLocal(box->transform(), Vec3(1.0f), 0.1f);
        }
        frames(1);
        EXPECT_TRUE(released) << manyKills;
        runFor(1.0);
        EXPECT_FALSE(victimDone) << manyKills;
        // The tween made during the release is a full member: it runs its half second, lands on 3
        // and completes.
        EXPECT_TRUE(madeDone) << manyKills;
        EXPECT_EQ(other->transform().localPosition().x, 3.0f) << manyKills;
        tween::killTweensOf(box);
        // Puts the object back, so that reaching 3 in the second pass proves a new move and not
        // the remains of the first. The fillers on the other object are removed for the same
        // reason.
        other->transform().setLocalPosition(Vec3(0.0f));
    }
}

// ---- easing ----------------------------------------------------------------------------------

const std::vector<std::pair<Ease, Ease>> kInOut = {
    {Ease::InSine, Ease::OutSine},   {Ease::InQuad, Ease::OutQuad},       {Ease::InCubic, Ease::OutCubic},
    {Ease::InQuart, Ease::OutQuart}, {Ease::InQuint, Ease::OutQuint},     {Ease::InExpo, Ease::OutExpo},
    {Ease::InCirc, Ease::OutCirc},   {Ease::InBack, Ease::OutBack},       {Ease::InElastic, Ease::OutElastic},
    {Ease::InBounce, Ease::OutBounce}};

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOneExactly) {
    // Counts through the enumeration by number, which relies on its values having no gaps and on
    // InOutBounce being the last.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        auto e = static_cast<Ease>(i);
        EXPECT_EQ(engine::ease(e, 0.0f), 0.0f) << i;
        EXPECT_EQ(engine::ease(e, 1.0f), 1.0f) << i;
        // Times outside 0 to 1 are held at the ends, so an advance that oversteps the duration
        // still yields the exact final value, even for curves that overshoot.
        EXPECT_EQ(engine::ease(e, -0.5f), 0.0f) << i;
        EXPECT_EQ(engine::ease(e, 1.5f), 1.0f) << i;
    }
}

TEST(Easing, KnownValues) {
    const float c1 = engine::kBackOvershoot;
    struct Case {
        Ease e;
        float t;
        float expected;
    };
    // The values follow from the usual formulas. InExpo at 0.5 is 2 to the power -5, or 0.03125.
    // OutElastic at 0.1 is 0.5 * sin(30 degrees) + 1 = 1.25, above the target. OutBounce first
    // touches 1 at 1/2.75 and by 0.5 has dipped to 0.765625.
    const Case cases[] = {
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InOutSine, 0.25f, (1.0f - std::sqrt(0.5f)) / 2.0f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InCirc, 0.5f, 1.0f - std::sqrt(0.75f)},
        {Ease::InBack, 0.5f, (c1 + 1.0f) * 0.125f - c1 * 0.25f},
        {Ease::OutBack, 0.5f, 1.0f - (c1 + 1.0f) * 0.125f + c1 * 0.25f},
        {Ease::OutBounce, 1.0f / 2.75f, 1.0f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutElastic, 0.1f, 1.25f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(engine::ease(c.e, c.t), c.expected, 1e-5f) << static_cast<int>(c.e) << " at " << c.t;
}

TEST(Easing, InIsTheMirrorOfOutAndInOutMeetsAtHalf) {
    for (auto [in, out] : kInOut) {
        for (int k = 0; k <= 20; ++k) {
            float t = static_cast<float>(k) / 20.0f;
            // The in curve is the out curve turned by half a circle: run backwards in time and
            // subtracted from 1. For the quadratic pair at 0.5 that is 0.25 = 1 - 0.75.
            EXPECT_NEAR(engine::ease(in, t), 1.0f - engine::ease(out, 1.0f - t), 1e-5f)
                << static_cast<int>(in) << " at " << t;
        }
        // Relies on each in-out curve directly following its out curve in the enumeration.
        auto inOut = static_cast<Ease>(static_cast<int>(out) + 1);
        EXPECT_NEAR(engine::ease(inOut, 0.5f), 0.5f, 1e-5f) << static_cast<int>(inOut);
        // In-out is the in curve at double speed, then the out curve; back and elastic use
        // their own constants for it.
        if (in != Ease::InBack && in != Ease::InElastic) {
            // For the quadratic family this gives 0.25 / 2 = 0.125 at a quarter and 0.5 + 0.75 / 2
            // = 0.875 at three quarters, the same numbers as in the table above.
            EXPECT_NEAR(engine::ease(inOut, 0.25f), engine::ease(in, 0.5f) / 2.0f, 1e-5f) << static_cast<int>(inOut);
            EXPECT_NEAR(engine::ease(inOut, 0.75f), 0.5f + engine::ease(out, 0.5f) / 2.0f, 1e-5f)
                << static_cast<int>(inOut);
        }
    }
}

TEST(Easing, BackOvershootsByTenPercent) {
    // Both begin at the far end of the plain range, so the first samples replace them and the
    // search finds true extremes.
    float lowest = 1.0f, highest = 0.0f;
    // The step of 1/10000 is fine enough to come within the tolerance of the turning point, where
    // the curve is nearly flat.
    for (int k = 0; k <= 10000; ++k) {
        float t = static_cast<float>(k) / 10000.0f;
        lowest = std::min(lowest, engine::ease(Ease::InBack, t));
        highest = std::max(highest, engine::ease(Ease::OutBack, t));
    }
    EXPECT_NEAR(lowest, -0.1f, 1e-4f);
    EXPECT_NEAR(highest, 1.1f, 1e-4f);
}

TEST(Easing, PlainFamiliesStayInRangeAndNeverTurnBack) {
    // The range relies on the enumeration placing the back, elastic and bounce families, which
    // leave the range or turn back, after InOutCirc.
    for (int i = static_cast<int>(Ease::Linear); i <= static_cast<int>(Ease::InOutCirc); ++i) {
        auto e = static_cast<Ease>(i);
        float prev = 0.0f;
        for (int k = 0; k <= 200; ++k) {
            float v = engine::ease(e, static_cast<float>(k) / 200.0f);
            // A tiny step down is accepted as float rounding where a curve is almost level. The
            // upper limit has no such allowance: a plain curve must not exceed 1 at all.
            EXPECT_GE(v, prev - 1e-6f) << i;
            EXPECT_LE(v, 1.0f) << i;
            prev = v;
        }
    }
}

}  // namespace
