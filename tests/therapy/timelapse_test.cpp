/*
 * Runs TimeLapse against simulated time and checks the day label, the light's rotation and the
 * moments its start and end events are raised. Events are recorded with the runtime's clock, so
 * tests can compare both their order and their times. The start event marks the completion of a
 * day, including the last, and the end event follows it in the same frame. The remaining tests
 * cover absent references, a single day, a frame longer than a day, and day lengths that cannot be
 * divided by.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "therapy/TimeLapse.hpp"
#include "therapy_support.hpp"

using namespace engine;

namespace {

class DaysClock : public therapytest::TherapyTest {
protected:
    TimeLapse* clock = nullptr;
    Light* light = nullptr;
    Text* label = nullptr;
    std::vector<std::pair<std::string, double>> events;  // ("start" | "end", time)
    // Differs from the rotations the sweep passes through, so finding it again after the end shows
    // that the light was put back.
    Quat startRotation = math::fromEuler(Vec3(50, -30, 0));

    void boot(float dayDuration, int maxDays, bool withLight = true, bool withLabel = true) {
        fresh([=, this](Scene& s) {
            clock = s.createObject("TimeLapse")->addComponent<TimeLapse>();
            clock->dayDuration = dayDuration;
            clock->maxDays = maxDays;
            // Boot runs several times in one test, so these are cleared first; otherwise a boot
            // without a light or label would leave pointers into the previous runtime.
            light = nullptr;
            label = nullptr;
            if (withLight) {
                light = s.createObject("Sol")->addComponent<Light>();
                light->transform().setRotation(startRotation);
                clock->directionalLight = light;
            }
            if (withLabel) {
                label = s.createObject("Dias", nullptr, true)->addComponent<Text>();
                clock->dayCounterText = label;
            }
            clock->onTimeLapseStart.addListener([this] { events.push_back({"start", rt().time()}); });
            clock->onTimeLapseEnd.addListener([this] { events.push_back({"end", rt().time()}); });
        });
    }
    static std::string dayText(int day) { return "Tiempo de tratamiento " + std::to_string(day) + " días"; }
    // True when both quaternions describe nearly the same rotation, whatever their sign. The
    // threshold allows roughly half a degree, and a NaN makes the comparison false.
    static bool same(const Quat& a, const Quat& b) { return std::abs(glm::dot(a, b)) > 1.0f - 1e-5f; }
};

TEST_F(DaysClock, DefaultsCountFiveDaysOfTenSecondsThenEnd) {
    boot(10.0f, 5);
    frames(1);
    EXPECT_EQ(label->text, dayText(1)) << "the plural stands for one day too";
    // Seeded with day 1, so that labels[day - 1] belongs to that day in the checks below.
    std::vector<std::pair<std::string, double>> labels{{label->text, rt().time()}};
    // Five days of ten seconds end at 50; the ten seconds beyond that would reveal a sixth day or
    // a light that keeps turning.
    while (rt().time() < 60.0) {
        frames(1);
        if (label->text != labels.back().first) labels.push_back({label->text, rt().time()});
        if (!events.empty() && events.back().first == "end" && !same(light->transform().rotation(), startRotation))
            ADD_FAILURE() << "the light left its start rotation after the end, at " << rt().time();
    }
    // Each boundary lands within a frame of its ten seconds (the share of a day per frame is
    // not exact in binary).
    ASSERT_EQ(labels.size(), 5u);
    for (int day = 2; day <= 5; ++day) {
        EXPECT_EQ(labels[day - 1].first, dayText(day));
        EXPECT_NEAR(labels[day - 1].second, 10.0 * (day - 1), kFrame + 1e-9) << day;
    }
    // Five starts, near 10, 20, 30, 40 and 50 seconds, plus one end. Nothing is raised at time
    // zero.
    ASSERT_EQ(events.size(), 6u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(events[i].first, "start");
        EXPECT_NEAR(events[i].second, 10.0 * (i + 1), kFrame + 1e-9) << i;
    }
    EXPECT_EQ(events[5].first, "end");
    EXPECT_EQ(events[5].second, events[4].second) << "the last start and the end share a frame";
    EXPECT_EQ(label->text, dayText(5));
}

TEST_F(DaysClock, BoundariesLandOnExactFramesAndTheLightSweepsEachDay) {
    boot(4.0f, 3);
    runFor(2.0);  // half of day 1
    // Half a day gives 0.5 * 360 - 90 = 90 degrees about x, while y stays at 170.
    EXPECT_TRUE(same(light->transform().rotation(), math::fromEuler(Vec3(90, 170, 0))));
    EXPECT_TRUE(events.empty());
    // Stops one frame short of the boundary, so the single frame after it must be the one that
    // raises the event.
    runFor(2.0 - kFrame);
    EXPECT_TRUE(events.empty());
    frames(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_DOUBLE_EQ(events[0].second, 4.0);
    EXPECT_EQ(label->text, dayText(2));
    EXPECT_TRUE(same(light->transform().rotation(), math::fromEuler(Vec3(-90, 170, 0)))) << "day 2 starts at -90";
    runFor(8.0);
    // Starts at 4, 8 and 12 seconds, then the end, also at 12.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_DOUBLE_EQ(events[2].second, 12.0);
    EXPECT_EQ(events[3], (std::pair<std::string, double>{"end", 12.0}));
    EXPECT_TRUE(same(light->transform().rotation(), startRotation));
    EXPECT_EQ(label->text, dayText(3));
}

TEST_F(DaysClock, WithoutLightOrLabelItStillCountsAndRaisesOnTime) {
    boot(4.0f, 2, false, false);
    runFor(10.0);
    // Two starts and the end; the two seconds run beyond the last boundary add nothing.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_DOUBLE_EQ(events[0].second, 4.0);
    EXPECT_DOUBLE_EQ(events[1].second, 8.0);
    EXPECT_EQ(events[2], (std::pair<std::string, double>{"end", 8.0}));
}

TEST_F(DaysClock, OneDayEndsAtTheFirstBoundary) {
    boot(4.0f, 1);
    runFor(6.0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_DOUBLE_EQ(events[0].second, 4.0);
    EXPECT_EQ(events[1], (std::pair<std::string, double>{"end", 4.0}));
    // The only boundary is also the last, so the label does not move on to day 2.
    EXPECT_EQ(label->text, dayText(1));
}

TEST_F(DaysClock, ALongFrameCrossesOneBoundaryAndTheNextFramesCatchUp) {
    boot(10.0f, 5);
    frames(1);
    // About 2.5 days pass in a single frame. One boundary is crossed now, and the remaining 1.5
    // days are carried over instead of being dropped.
    rt().setFrameDelta(25.0);
    frames(1);
    EXPECT_EQ(label->text, dayText(2));
    EXPECT_EQ(events.size(), 1u);
    // Back to the normal step, so the second boundary crossed in the next frame can come only from
    // the time carried over.
    rt().setFrameDelta(kFrame);
    frames(1);
    EXPECT_EQ(label->text, dayText(3));
    // Half a day (and this frame's share) has passed on day 3.
    const float timeOfDay = 0.5f + static_cast<float>(2 * kFrame / 10.0);
    // After two boundaries, half a day is left over from the long frame, plus the shares of the
    // two normal frames around it. That puts the light slightly past 90 degrees.
    EXPECT_TRUE(same(light->transform().rotation(), math::fromEuler(Vec3(timeOfDay * 360.0f - 90.0f, 170.0f, 0.0f))));
}

// A day with no length cannot be divided into frames: each frame completes one day, and nothing
// in the light's rotation turns NaN.
TEST_F(DaysClock, DaysWithoutLengthPassOnePerFrameWithoutNaN) {
    // Zero, negative and NaN lengths fail a check for being above 0. The last value passes it but
    // is so small that even 1 / 1e-42 overflows a float to infinity, so it needs handling beyond
    // the sign check.
    for (float duration : {0.0f, -3.0f, std::nanf(""), 1e-42f}) {
        SCOPED_TRACE(duration);
        // Boot does not empty the record, so the events of the previous duration would be counted
        // again.
        events.clear();
        clearLog();
        boot(duration, 3);
        for (int frame = 1; frame <= 4; ++frame) {
            frames(1);
            const Quat q = light->transform().rotation();
            EXPECT_FALSE(std::isnan(q.w) || std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z)) << frame;
        }
        // One day per frame gives starts in frames 1, 2 and 3 and the end in frame 3; the fourth
        // frame must add nothing.
        ASSERT_EQ(events.size(), 4u);
        EXPECT_DOUBLE_EQ(events[0].second, kFrame);
        EXPECT_DOUBLE_EQ(events[2].second, 3 * kFrame);
        EXPECT_EQ(events[3].first, "end");
        EXPECT_EQ(label->text, dayText(3));
        EXPECT_TRUE(same(light->transform().rotation(), startRotation));
        // The comparison is false for NaN as well, so NaN expects the warning just as 0 and -3 do,
        // while 1e-42 expects none.
        EXPECT_EQ(countLogContaining("is not above 0", log::Level::Warning), duration > 0.0f ? 0 : 1);
    }
}

}  // namespace
