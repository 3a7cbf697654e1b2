/*
 * Drives a transform condition checker, a hinge limit watcher and a two-flag link through small
 * scenes, and checks when their event lists are raised. Each fixture's boot builds a scene whose
 * listeners append labels to a shared vector; a test then poses an object, advances frames and
 * compares what was appended. The first two components are expected to raise once on entering a
 * tolerance band and again only after leaving it. The flag link has no such latch and raises at
 * each check that finds both flags set.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input.hpp"
#include "therapy_support.hpp"
#include "therapy/HingeJointLimitEvent.hpp"
#include "therapy/TransformConditionChecker.hpp"
#include "therapy/YConection.hpp"

using namespace engine;

namespace {

using Checker = TransformConditionChecker;
using Condition = TransformConditionChecker::TransformCondition;

Condition condition(Checker::ConditionType type, Checker::Axis axis, float target, float tolerance,
                    Checker::SpaceMode space = Checker::SpaceMode::Global) {
    Condition c;
    c.type = type;
    c.axis = axis;
    c.space = space;
    c.targetValue = target;
    c.tolerance = tolerance;
    return c;
}

class ConditionWatch : public therapytest::TherapyTest {
protected:
    Checker* checker = nullptr;
    SceneObject* parent = nullptr;
    // Labels are "c" plus the index in the list passed to boot, so both the number and the order
    // of raised conditions can be checked.
    std::vector<std::string> fired;

    void boot(std::vector<Condition> conditions) {
        fresh([&](Scene& s) {
            parent = s.createObject("Soporte");
            // The parent stands at x = 5 so that world and local readings of the child differ:
            // local x 1 is world x 6.
            parent->transform().setPosition(Vec3(5.0f, 0.0f, 0.0f));
            SceneObject* o = s.createObject("Pieza", parent);
            checker = o->addComponent<Checker>();
            for (std::size_t i = 0; i < conditions.size(); ++i) {
                // The index is captured by value because the loop variable is gone by the time the
                // listener runs. The listener goes on the by-value copy first, and the checker
                // then receives that wired copy.
                conditions[i].onConditionMet.addListener([this, i] { fired.push_back("c" + std::to_string(i)); });
                checker->conditions.push_back(conditions[i]);
            }
        });
    }
    Transform& piece() { return checker->transform(); }
    // Poses the object, runs a frame and tells how many conditions fired in it.
    int at(const std::function<void(Transform&)>& pose) {
        pose(piece());
        // Counting from the current size lets successive calls in one test each report just their
        // own frame, without clearing the log.
        const std::size_t before = fired.size();
        frames(1);
        return static_cast<int>(fired.size() - before);
    }
    int yaw(float degrees) {
        return at([=](Transform& t) { t.setEulerAngles(Vec3(0.0f, degrees, 0.0f)); });
    }
};

TEST_F(ConditionWatch, YawAcrossZeroFiresOncePerApproach) {
    boot({condition(Checker::ConditionType::Rotation, Checker::Axis::Y, 0.0f, 2.0f)});
    struct Reading {
        float yaw;
        int fires;
    };
    // With target 0 and tolerance 2, 359 is 1 degree away and fires; 358.5, 0 and 1.9 stay inside,
    // so nothing repeats. 5 leaves the band, and 1 then fires again. 357 is 3 away and re-arms,
    // and 358.2 is 1.8 away and fires. A plain subtraction would put 359 far outside.
    const Reading readings[] = {{10, 0}, {359, 1}, {358.5f, 0}, {0, 0}, {1.9f, 0}, {5, 0}, {1, 1}, {357, 0}, {358.2f, 1}};
    for (const Reading& r : readings) EXPECT_EQ(yaw(r.yaw), r.fires) << "yaw " << r.yaw;
}

TEST_F(ConditionWatch, TargetsAreComparedAsWrappedDifferences) {
    struct Case {
        const char* what;
        Condition c;
        std::function<void(Transform&)> pose;
        int fires;
    };
    // The wrapped cases differ by a full turn: 270 - (-90), 90 - (-90) - 180 + 180 aside, and 450
    // - 90 each come to 360, which counts as 0. Positions go through the same wrapping, so 2 -
    // (-358) matches as well. Under the parent turned by 40, a local yaw of 30 is a world yaw of
    // 70 and misses the target of 30. The out-of-range axis is tried at (3, 3, 3), so a match with
    // 0 cannot come from a real coordinate. Comparisons with a NaN tolerance are false, hence no
    // event.
    const Case cases[] = {
        {"yaw -90 reads 270", condition(Checker::ConditionType::Rotation, Checker::Axis::Y, -90.0f, 2.0f),
         [](Transform& t) { t.setEulerAngles(Vec3(0, 270, 0)); }, 1},
        {"roll -90 reads 270", condition(Checker::ConditionType::Rotation, Checker::Axis::Z, -90.0f, 1.0f),
         [](Transform& t) { t.setEulerAngles(Vec3(0, 0, 270)); }, 1},
        {"yaw 450 reads 90", condition(Checker::ConditionType::Rotation, Checker::Axis::Y, 450.0f, 1.0f),
         [](Transform& t) { t.setEulerAngles(Vec3(0, 90, 0)); }, 1},
        {"local yaw under a turned parent", condition(Checker::ConditionType::Rotation, Checker::Axis::Y, 30.0f, 1.0f, Checker::SpaceMode::Local),
         [](Transform& t) { t.parent()->setEulerAngles(Vec3(0, 40, 0)); t.setLocalEulerAngles(Vec3(0, 30, 0)); }, 1},
        {"world yaw under a turned parent", condition(Checker::ConditionType::Rotation, Checker::Axis::Y, 30.0f, 1.0f),
         [](Transform& t) { t.parent()->setEulerAngles(Vec3(0, 40, 0)); t.setLocalEulerAngles(Vec3(0, 30, 0)); }, 0},
        {"world x", condition(Checker::ConditionType::Position, Checker::Axis::X, 6.0f, 0.1f),
         [](Transform& t) { t.setLocalPosition(Vec3(1, 0, 0)); }, 1},
        {"local x", condition(Checker::ConditionType::Position, Checker::Axis::X, 1.0f, 0.1f, Checker::SpaceMode::Local),
         [](Transform& t) { t.setLocalPosition(Vec3(1, 0, 0)); }, 1},
        {"world x is not local", condition(Checker::ConditionType::Position, Checker::Axis::X, 1.0f, 0.1f),
         [](Transform& t) { t.setLocalPosition(Vec3(1, 0, 0)); }, 0},
        {"a height of 2 meets a target of -358 (wrapped)", condition(Checker::ConditionType::Position, Checker::Axis::Y, -358.0f, 0.5f),
         [](Transform& t) { t.setPosition(Vec3(0, 2, 0)); }, 1},
        {"an axis beyond Z reads 0", condition(Checker::ConditionType::Position, static_cast<Checker::Axis>(7), 0.0f, 0.1f),
         [](Transform& t) { t.setPosition(Vec3(3, 3, 3)); }, 1},
        {"NaN tolerance never fires", condition(Checker::ConditionType::Position, Checker::Axis::X, 0.0f, std::nanf("")),
         [](Transform& t) { t.setPosition(Vec3(0, 0, 0)); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fired.clear();
        boot({c.c});
        EXPECT_EQ(at(c.pose), c.fires);
    }
}

TEST_F(ConditionWatch, PositionReArmsAfterLeavingTheBand) {
    // The band is 1.4 to 1.6 in local space. 1.45 enters it and fires, 1.58 is still inside, 1.7
    // leaves and re-arms, and 1.5 enters again.
    boot({condition(Checker::ConditionType::Position, Checker::Axis::X, 1.5f, 0.1f, Checker::SpaceMode::Local)});
    auto x = [this](float v) { return at([=](Transform& t) { t.setLocalPosition(Vec3(v, 0, 0)); }); };
    EXPECT_EQ(x(1.45f), 1);
    EXPECT_EQ(x(1.58f), 0);
    EXPECT_EQ(x(1.7f), 0);
    EXPECT_EQ(x(1.5f), 1);
}

TEST_F(ConditionWatch, ConditionsMetTogetherFireInListOrderAndUnwiredOnesStillLatch) {
    Condition unwired = condition(Checker::ConditionType::Position, Checker::Axis::Z, 0.0f, 0.1f);
    boot({condition(Checker::ConditionType::Position, Checker::Axis::Y, 1.0f, 0.1f),
          condition(Checker::ConditionType::Rotation, Checker::Axis::Y, 90.0f, 1.0f), unwired});
    // boot wires every condition, so the third one's listeners are removed afterwards. Its
    // alreadyTriggered flag must still follow the position even though nobody hears it.
    checker->conditions[2].onConditionMet.clear();
    at([](Transform& t) {
        t.setPosition(Vec3(0, 1, 0));
        t.setEulerAngles(Vec3(0, 90, 0));
    });
    EXPECT_EQ(fired, (std::vector<std::string>{"c0", "c1"}));
    EXPECT_TRUE(checker->conditions[2].alreadyTriggered);
    // Moving z from 0 to 1 leaves the 0.1 band, which has to clear the latch without any event
    // being raised.
    at([](Transform& t) { t.setPosition(Vec3(0, 1, 1)); });
    EXPECT_FALSE(checker->conditions[2].alreadyTriggered);
}

TEST_F(ConditionWatch, AListenerThatEmptiesTheListEndsTheFrameSafely) {
    boot({condition(Checker::ConditionType::Position, Checker::Axis::X, 0.0f, 0.1f, Checker::SpaceMode::Local),
          condition(Checker::ConditionType::Position, Checker::Axis::Y, 0.0f, 0.1f, Checker::SpaceMode::Local)});
    // This listener runs after the one boot added, so "c0" is logged before the list is emptied.
    // The second condition also holds at local y = 0, but it is gone by then, so the count is 1
    // and not 2.
    checker->conditions[0].onConditionMet.addListener([this] { checker->conditions.clear(); });
    EXPECT_EQ(at([](Transform&) {}), 1);
    EXPECT_TRUE(checker->conditions.empty());
}

class HingeWatch : public therapytest::TherapyTest {
protected:
    HingeRotationLimit* hinge = nullptr;
    RotationLimitHingeWatcher* watcher = nullptr;
    std::vector<std::string> fired;

    void boot(float lower, float upper, bool sameObject = true) {
        fresh([=, this](Scene& s) {
            SceneObject* joint = s.createObject("Rodilla");
            hinge = joint->addComponent<HingeRotationLimit>();
            hinge->lowerLimit = lower;
            hinge->upperLimit = upper;
            watcher = (sameObject ? joint : s.createObject("Vigilante"))->addComponent<RotationLimitHingeWatcher>();
            // On a shared object the reference is left unset, which makes the watcher find the
            // hinge by itself. A separate object needs it assigned.
            if (!sameObject) watcher->hinge = hinge;
            watcher->onMinLimitReached.addListener([this] { fired.push_back("min"); });
            watcher->onMaxLimitReached.addListener([this] { fired.push_back("max"); });
        });
    }
    // Turns the hinge and lets the limit measure it (late update) and the watcher read it.
    std::vector<std::string> turn(float degrees) {
        hinge->transform().setLocalEulerAngles(Vec3(degrees, 0, 0));
        fired.clear();
        // The angle is measured late in a frame, so a second frame gives the watcher a chance to
        // read the new value instead of the previous one.
        frames(2);
        return fired;
    }
};

TEST_F(HingeWatch, EachLimitFiresOncePerApproach) {
    for (bool sameObject : {true, false}) {
        SCOPED_TRACE(sameObject ? "hinge on the own object" : "hinge set in the scene");
        boot(-45.0f, 45.0f, sameObject);
        using V = std::vector<std::string>;
        EXPECT_EQ(turn(0), V{});
        EXPECT_EQ(turn(-45), V{"min"});
        EXPECT_EQ(turn(-80), V{}) << "clamped to the limit: still there";
        EXPECT_EQ(turn(-20), V{});
        // -20 has left the lower band, so the approach counts anew. -44.6 is 0.4 short of the
        // limit and already counts as reached; likewise 44.7 later still counts as being at 45 and
        // raises nothing new.
        EXPECT_EQ(turn(-44.6f), V{"min"});
        EXPECT_EQ(turn(45), V{"max"});
        EXPECT_EQ(turn(44.7f), V{});
        EXPECT_EQ(turn(0), V{});
        EXPECT_EQ(turn(60), V{"max"});
    }
}

TEST_F(HingeWatch, LimitsCloseTogetherFireLowerFirstInOneFrame) {
    boot(-0.3f, 0.3f);
    // With limits on, a turn to 5 would be clamped to 0.3 and stay next to the upper limit.
    // Switched off, 5 degrees is far from both limits and re-arms both events, so the return to 0,
    // which is 0.3 from each, fires the pair again.
    hinge->useLimits = false;
    frames(2);  // the hinge rests at 0: both fire at the first reading
    EXPECT_EQ(fired, (std::vector<std::string>{"min", "max"}));
    EXPECT_EQ(turn(5), std::vector<std::string>{});
    EXPECT_EQ(turn(0), (std::vector<std::string>{"min", "max"}));
}

TEST_F(HingeWatch, WithoutAHingeItDoesNothingAndSaysNothing) {
    startWith([&](Scene& s) {
        watcher = s.createObject("Vigilante")->addComponent<RotationLimitHingeWatcher>();
        watcher->onMinLimitReached.addListener([this] { fired.push_back("min"); });
    });
    frames(3);
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(logTexts(log::Level::Warning).empty());
    EXPECT_TRUE(logTexts(log::Level::Error).empty());
}

class TwoFlags : public therapytest::TherapyTest {};

TEST_F(TwoFlags, ChecksRaiseOnlyWhileBothFlagsHold) {
    YConection* link = nullptr;
    int met = 0;
    startWith([&](Scene& s) {
        link = s.createObject("Conexion")->addComponent<YConection>();
        link->onConditionMet.addListener([&] { ++met; });
    });
    link->SetConditionOne(true);
    link->SetConditionTwo(true);
    EXPECT_EQ(met, 0) << "setting does not check";
    // Three checks with both flags set give three events: there is no latch to re-arm here, unlike
    // in the condition checker.
    for (int i = 0; i < 3; ++i) link->CheckConditions();
    EXPECT_EQ(met, 3);
    link->SetConditionOne(false);
    link->CheckConditions();
    EXPECT_EQ(met, 3);

    // A list that checks again from inside would never end: the inner check is refused.
    link->SetConditionOne(true);
    // The list now calls the method that raises it. The outer check still reaches the counting
    // listener once, taking met from 3 to 4, and the nested call leaves a single warning.
    link->onConditionMet.bind(link, "CheckConditions");
    link->CheckConditions();
    EXPECT_EQ(met, 4);
    EXPECT_EQ(countLogContaining("CheckConditions ignored", log::Level::Warning), 1);
}

}  // namespace
