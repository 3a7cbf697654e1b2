/*
 * Checks the blocks that watch distance or view and report on them, by moving objects between
 * frames and reading the result after the next one. The event sensors remember their last state
 * and are expected to speak only when it changes, so several idle frames are run to catch repeats.
 * The distance label is compared as a whole string, including colour, decimals and unit. Missing
 * references or a missing camera are tested through the state kept and the number of warnings.
 */
#include <gtest/gtest.h>

#include "blocks/DistanceCalculator.hpp"
#include "blocks/LookAwayDetector.hpp"
#include "blocks/MeasureDistanceEvent.hpp"
#include "blocks_support.hpp"

using namespace engine;
using blocks_test::Trace;
using Strings = std::vector<std::string>;

namespace {

// Base of the view and readout fixtures as well, which add their own scene on top.
class Sensors : public support::EngineTest {
protected:
    Trace trace;
};

TEST_F(Sensors, DistanceEventsFireOnTheTransitionsAndAnEqualDistanceIsWithin) {
    MeasureDistanceEvent* sensor = nullptr;
    SceneObject* b = nullptr;
    startWith([&](Scene& s) {
        auto* a = s.createObject("A");
        b = s.createObject("B");
        b->transform().setPosition(Vec3(3, 4, 0));  // exactly 5 away
        sensor = s.createObject("Sensor")->addComponent<MeasureDistanceEvent>();
        sensor->objectA = Ref<Transform>(&a->transform());
        sensor->objectB = Ref<Transform>(&b->transform());
        trace.on(sensor->onDistanceReached, "reached");
        trace.on(sensor->onDistanceLost, "lost");
    });
    frames(1);
    EXPECT_EQ(trace.items, (Strings{"reached"}));
    frames(3);
    // sqrt(9 + 4.01 * 4.01) is about 5.008, just over the limit of 5. Two frames are run, and the
    // loss must still be noted once.
    b->transform().setPosition(Vec3(3, 4.01f, 0));
    frames(2);
    b->transform().setPosition(Vec3(0, 1, 0));
    frames(1);
    EXPECT_EQ(trace.items, (Strings{"reached", "lost", "reached"}));
    destroy(b);
    frames(3);  // a missing object: no test, the state stays
    EXPECT_TRUE(sensor->withinDistance());
    EXPECT_EQ(trace.items.size(), 3u);
}

// Needs no engine or scene, since inView is called on the class with nothing but the point.
TEST(LookAwayView, OnlyPointsStrictlyInsideAndInFrontAreInView) {
    struct Case {
        Vec3 viewport;
        bool visible;
    };
    // The edges 0 and 1 count as outside, and so does a depth of 0. The last case holds because
    // each ordering comparison with a value that is not a number is false, so the test has to ask
    // for inside rather than rule out outside.
    for (Case c : {Case{{0.5f, 0.5f, 2.0f}, true}, Case{{0.0f, 0.5f, 2.0f}, false}, Case{{1.0f, 0.5f, 2.0f}, false},
                   Case{{0.5f, 0.0f, 2.0f}, false}, Case{{0.5f, 1.0f, 2.0f}, false}, Case{{0.5f, 0.5f, 0.0f}, false},
                   Case{{0.5f, 0.5f, -3.0f}, false}, Case{{0.999f, 0.001f, 0.01f}, true},
                   Case{{std::nanf(""), 0.5f, 1.0f}, false}})
        EXPECT_EQ(LookAwayDetector::inView(c.viewport), c.visible)
            << c.viewport.x << " " << c.viewport.y << " " << c.viewport.z;
}

class LookAway : public Sensors {
protected:
    LookAwayDetector* detector = nullptr;
    SceneObject* target = nullptr;
    // Runs no frame itself, so each test sees the detector's first frame. The camera is optional
    // to allow a start without one.
    void boot(bool camera, Vec3 at) {
        startWith([&](Scene& s) {
            if (camera) {
                auto* cam = s.createObject("Main Camera");
                cam->setTag("MainCamera");
                cam->addComponent<Camera>();
            }
            target = s.createObject("Panel");
            target->transform().setPosition(at);
            detector = target->addComponent<LookAwayDetector>();
            trace.on(detector->OnLookAway, "away");
            trace.on(detector->OnLookStart, "back");
        });
    }
};

TEST_F(LookAway, StartsLookedAtSoAnObjectOutOfViewReportsAwayOnTheFirstFrame) {
    boot(true, Vec3(0, 0, -5));  // behind the camera
    frames(1);
    EXPECT_EQ(trace.items, (Strings{"away"}));
    target->transform().setPosition(Vec3(0, 0, 5));
    // The second frame shows that staying in view does not raise the event again.
    frames(2);
    // 40 across at a depth of 5 is about 83 degrees off the camera's axis.
    target->transform().setPosition(Vec3(40, 0, 5));  // far off to the side
    frames(1);
    EXPECT_EQ(trace.items, (Strings{"away", "back", "away"}));
}

TEST_F(LookAway, SwitchedOffItFreezesAndComparesAgainstThatOnReturn) {
    boot(true, Vec3(0, 0, 5));
    frames(1);
    EXPECT_TRUE(trace.items.empty());
    target->transform().setPosition(Vec3(0, 0, -5));
    frames(1);
    detector->setEnabled(false);
    // The panel comes back into view while the detector is off. Its remembered state is still
    // away, so the return is reported on the first frame after it is switched on, not during these
    // three.
    target->transform().setPosition(Vec3(0, 0, 5));
    frames(3);
    EXPECT_EQ(trace.items, (Strings{"away"}));
    detector->setEnabled(true);
    frames(1);
    EXPECT_EQ(trace.items, (Strings{"away", "back"}));
}

TEST_F(LookAway, WithoutAMainCameraAtStartItWarnsOnceAndNeverWatches) {
    boot(false, Vec3(0, 0, -5));
    frames(1);
    // The panel is behind this camera, so a detector that picked it up late would report away
    // within the next five frames.
    auto* cam = rt().activeScene()->createObject("Late Camera");
    cam->setTag("MainCamera");
    cam->addComponent<Camera>();
    frames(5);
    EXPECT_TRUE(trace.items.empty());
    EXPECT_EQ(countLog("No se encontró la cámara principal.", log::Level::Warning), 1);
}

class Readout : public Sensors {
protected:
    DistanceCalculator* calc = nullptr;
    SceneObject* two = nullptr;
    Text* label = nullptr;
    void boot() {
        startWith([&](Scene& s) {
            auto* one = s.createObject("One");
            two = s.createObject("Two");
            label = s.createObject("Label", nullptr, true)->addComponent<Text>();
            calc = s.createObject("Calc")->addComponent<DistanceCalculator>();
            calc->objectOne = Ref<SceneObject>(one);
            calc->objectTwo = Ref<SceneObject>(two);
            calc->textDistance = Ref<Text>(label);
        });
    }
};

TEST_F(Readout, TheLabelShowsTwoDecimalsGreenInsideTheClosedRange) {
    boot();
    struct Case {
        float x;
        float multiplier;
        const char* unit;
        const char* text;
    };
    // Both ends of the range, 2 and 10, are still green. The last case shows that the range
    // applies to the multiplied value: 0.05 * 100 = 5 lies inside, while 0.05 itself would not.
    for (Case c : {Case{3.14159f, 1, "m", "Distancia: <color=#00FF00>3.14</color> m"},
                   Case{2.0f, 1, "m", "Distancia: <color=#00FF00>2.00</color> m"},
                   Case{10.0f, 1, "m", "Distancia: <color=#00FF00>10.00</color> m"},
                   Case{10.01f, 1, "m", "Distancia: <color=#FF0000>10.01</color> m"},
                   Case{1.0f, 1, "m", "Distancia: <color=#FF0000>1.00</color> m"},
                   Case{0.05f, 100, "cm", "Distancia: <color=#00FF00>5.00</color> cm"}}) {
        two->transform().setPosition(Vec3(c.x, 0, 0));
        calc->distanceMultiplier = c.multiplier;
        calc->metricSystem = c.unit;
        frames(1);
        EXPECT_EQ(label->text, c.text);
    }
}

TEST_F(Readout, AMissingReferenceWarnsEveryFrameAndKeepsTheLastText) {
    boot();
    // Gives the label a text to keep; without it the comparison below would not show that a real
    // readout survives.
    frames(1);
    const std::string before = label->text;
    calc->SetTargetPosition(nullptr);
    frames(3);
    EXPECT_EQ(label->text, before);
    EXPECT_EQ(countLog("Uno de los objetos o el texto no está asignado.", log::Level::Warning), 3);
    calc->SetTargetPosition(two);
    frames(1);
    // Still 3 after the reference is back, so the warnings stop at once.
    EXPECT_EQ(countLog("Uno de los objetos o el texto no está asignado."), 3);
}

}  // namespace
