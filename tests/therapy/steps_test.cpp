/*
 * Drives ExperienceStepsManager through its operations, the arrow keys and its own step events,
 * and checks two results: the current index and the order in which step lists were raised.
 * Listeners on the steps append to a shared record, which the tests clear or compare as a whole.
 * Most scenes come from one boot helper that also runs the first frame, so auto start has already
 * happened when a test makes its first move. Later tests build their own scenes to cover steps
 * that trigger other steps, a scene reload, and chains longer than the nesting limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input.hpp"
#include "therapy_support.hpp"
#include "therapy/ExperienceStepsManager.hpp"

using namespace engine;

namespace {

class StepSequencer : public therapytest::TherapyTest {
protected:
    ExperienceStepsManager* manager = nullptr;
    std::vector<int> entered;  // the step lists raised, in order

    // Builds a scene with the given number of steps and runs one frame, after which an
    // auto-starting manager has entered its step. The parameters are captured by value, so the
    // builder keeps no reference to this call's locals.
    void boot(int count, bool autoStart = true, int index = 0) {
        fresh([=, this](Scene& s) {
            manager = s.createObject("Steps")->addComponent<ExperienceStepsManager>();
            manager->autoStart = autoStart;
            manager->currentStepIndex = index;
            for (int i = 0; i < count; ++i) {
                Steps step("Paso " + std::to_string(i), "", i);
                // The listener goes on before push_back, so the copy stored in the list carries
                // it. It takes i by value because the loop variable is gone by the time the step
                // is raised.
                step.stepEvents.addListener([this, i] { entered.push_back(i); });
                manager->steps.push_back(step);
            }
        });
        frames(1);
    }
    void press(KeyCode key) { Input::current().queueKey(key, true); }
    void release(KeyCode key) { Input::current().queueKey(key, false); }
};

TEST_F(StepSequencer, WalksForwardBackAndToAnyStepRaisingEachListOnEntry) {
    boot(3);
    EXPECT_EQ(entered, (std::vector<int>{0}));
    struct Move {
        const char* what;
        void (*call)(ExperienceStepsManager&);
        int index;
        std::vector<int> raised;
    };
    // The rows run in order on one manager, so each expected index builds on the row before: 0, 1,
    // 2, 2, 1, 1, 1, 1, 2, 0, 0. Inserting or moving a row changes what the later ones should
    // expect. Setting the current step again raises its list again, while a refused move raises
    // nothing.
    const Move moves[] = {
        {"next", [](ExperienceStepsManager& m) { m.NextStep(); }, 1, {1}},
        {"next to the last", [](ExperienceStepsManager& m) { m.NextStep(); }, 2, {2}},
        {"next at the last", [](ExperienceStepsManager& m) { m.NextStep(); }, 2, {}},
        {"previous", [](ExperienceStepsManager& m) { m.PreviousStep(); }, 1, {1}},
        {"set the current one again", [](ExperienceStepsManager& m) { m.SetCurrentStep(1); }, 1, {1}},
        {"set -1", [](ExperienceStepsManager& m) { m.SetCurrentStep(-1); }, 1, {}},
        {"set the count", [](ExperienceStepsManager& m) { m.SetCurrentStep(3); }, 1, {}},
        {"set 2", [](ExperienceStepsManager& m) { m.SetCurrentStep(2); }, 2, {2}},
        {"reset", [](ExperienceStepsManager& m) { m.ResetSteps(); }, 0, {0}},
        {"previous at the first", [](ExperienceStepsManager& m) { m.PreviousStep(); }, 0, {}},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        // Cleared per row so that the comparison sees just what this move raised.
        entered.clear();
        m.call(*manager);
        EXPECT_EQ(manager->currentStepIndex, m.index);
        EXPECT_EQ(entered, m.raised);
    }
}

TEST_F(StepSequencer, WithoutStepsOnlyResetTouchesTheIndex) {
    // Index 4 with an empty list also shows that auto start leaves the index alone when there is
    // no step to enter.
    boot(0, true, 4);
    manager->NextStep();
    manager->PreviousStep();
    manager->SetCurrentStep(0);
    EXPECT_EQ(manager->currentStepIndex, 4);
    manager->ResetSteps();
    EXPECT_EQ(manager->currentStepIndex, 0);
    EXPECT_TRUE(entered.empty());
}

TEST_F(StepSequencer, WithoutAutoStartTheFirstNextEntersStepOne) {
    boot(3, false);
    EXPECT_TRUE(entered.empty());
    // The index already stands at 0 although step 0 was not raised, so the first NextStep goes
    // from 0 to 1 and step 0's list is skipped.
    manager->NextStep();
    EXPECT_EQ(entered, (std::vector<int>{1}));
}

TEST_F(StepSequencer, OneStepNeverRaisesAgainAfterStart) {
    // The single 0 comes from auto start. Next would lead to 1, which equals the count, and
    // previous to -1; neither exists.
    boot(1);
    manager->NextStep();
    manager->PreviousStep();
    EXPECT_EQ(entered, (std::vector<int>{0}));
}

TEST_F(StepSequencer, ArrowKeysMoveOneStepPerFrameAndRightWins) {
    boot(4);
    press(KeyCode::RightArrow);
    frames(1);
    EXPECT_EQ(manager->currentStepIndex, 1);
    frames(1);  // held, not pressed again
    EXPECT_EQ(manager->currentStepIndex, 1);
    release(KeyCode::RightArrow);
    press(KeyCode::LeftArrow);
    frames(1);
    EXPECT_EQ(manager->currentStepIndex, 0);
    release(KeyCode::LeftArrow);
    // A frame with both keys up, so that the next presses count as new ones.
    frames(1);
    press(KeyCode::RightArrow);
    press(KeyCode::LeftArrow);
    // From index 0, right leads to 1. Had left won, the index would have stayed at 0.
    frames(1);
    EXPECT_EQ(manager->currentStepIndex, 1);
    EXPECT_EQ(entered, (std::vector<int>{0, 1, 0, 1}));
}

// The index is public scene data and may lie outside the list; moving from there never reads
// past the list.
TEST_F(StepSequencer, AnIndexOutsideTheListEntersOnlyStepsThatExist) {
    struct Case {
        int index;
        bool next;
        int after;
        std::vector<int> raised;
    };
    // A move is taken only when its destination is within 0 to 2; the starting index may be
    // anything. From 3, previous lands on 2 and from -1, next lands on 0, so both raise. From 7,
    // the neighbours 8 and 6 are both outside, and the index is left at 7 rather than clamped.
    const Case cases[] = {
        {7, true, 7, {}}, {7, false, 7, {}}, {3, false, 2, {2}}, {-5, true, -5, {}}, {-1, true, 0, {0}}, {-5, false, -5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + (c.next ? " next" : " previous"));
        entered.clear();
        // Auto start is off, so whatever ends up in the record comes from the one move that
        // follows.
        boot(3, false, c.index);
        if (c.next) manager->NextStep();
        else manager->PreviousStep();
        EXPECT_EQ(manager->currentStepIndex, c.after);
        EXPECT_EQ(entered, c.raised);
    }
}

TEST_F(StepSequencer, AStepListThatEntersAStepStillBeingRaisedIsRefused) {
    startWith([this](Scene& s) {
        manager = s.createObject("Steps")->addComponent<ExperienceStepsManager>();
        manager->steps.resize(3);
        // Step 0 moves on by itself; step 1 tries to go back to step 0, which is still raising,
        // and then to reset; step 2 is never reached.
        manager->steps[0].stepEvents.addListener([this] { entered.push_back(0); });
        // The start enters step 0, and this binding enters step 1 while step 0's list is still on
        // the call stack. The expected order {0, 1} relies on step 0 being recorded before that
        // happens.
        manager->steps[0].stepEvents.bind(manager, "NextStep");
        manager->steps[1].stepEvents.addListener([this] { entered.push_back(1); });
        manager->steps[1].stepEvents.bind(manager, "PreviousStep");
        manager->steps[1].stepEvents.bind(manager, "ResetSteps");
        manager->steps[1].stepEvents.bind(manager, "SetCurrentStep", Arg::of(1));
        manager->steps[2].stepEvents.addListener([this] { entered.push_back(2); });
    });
    frames(1);
    EXPECT_EQ(entered, (std::vector<int>{0, 1}));
    EXPECT_EQ(manager->currentStepIndex, 1);
    // One warning for each refused request from step 1: PreviousStep and ResetSteps both ask for
    // step 0, and SetCurrentStep(1) asks for step 1 itself. Without the refusal, steps 0 and 1
    // would keep entering each other.
    EXPECT_EQ(countLogContaining("was asked for while its own event list is being raised", log::Level::Warning), 3);
}

TEST_F(StepSequencer, ReloadReplacesTheActiveSceneAndKeepsPersistentObjects) {
    int builds = 0;
    SceneObject* keeper = nullptr;
    scene("Therapy", [&](Scene& s) {
        ++builds;
        manager = s.createObject("Steps")->addComponent<ExperienceStepsManager>();
        manager->steps.resize(2);
        manager->steps[0].stepEvents.addListener([&] { entered.push_back(builds); });
        // The builder runs again on reload, but the persistent object survives it, so creating it
        // a second time would leave two.
        if (!keeper) {
            keeper = s.createObject("Keeper");
            s.runtime().markPersistent(*keeper);
        }
    });
    scene("Other", [](Scene&) {});
    start("Therapy");
    frames(1);
    // A second loaded scene makes the later count of 1 meaningful: the reload drops the additive
    // scene as well.
    rt().loadScene("Other", LoadMode::Additive);
    frames(1);
    ExperienceStepsManager* first = manager;
    // The second build overwrites manager, so the old component is watched through a Ref, which
    // turns empty once the component is destroyed. The raw pointer must not be used after that.
    Ref<ExperienceStepsManager> old(first);
    // Moves the old manager to index 1, so that finding 0 after the reload proves the state was
    // rebuilt.
    first->NextStep();
    first->Reload();
    EXPECT_EQ(builds, 1) << "the reload waits for the frame's scene requests";
    frames(1);
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(old);
    EXPECT_EQ(rt().sceneCount(), 1);
    EXPECT_EQ(rt().activeScene()->name(), "Therapy");
    EXPECT_NE(rt().find("Keeper"), nullptr);
    frames(1);
    EXPECT_EQ(manager->currentStepIndex, 0);
    // Step 0 was raised once in each build; builds is captured by reference, so the listener
    // records the build number at the time of the raise.
    EXPECT_EQ(entered, (std::vector<int>{1, 2}));
}

}  // namespace

namespace {

// A long list whose every step moves on by itself is a chain, walked to its end; past the
// nesting limit the rest waits for the next request.
TEST_F(StepSequencer, ChainsOfStepsThatMoveOnByThemselvesAreBounded) {
    // Has to be at least twice the nesting limit, because the last check expects index 2 * limit -
    // 1 to exist.
    const int count = 200;
    startWith([&](Scene& s) {
        manager = s.createObject("Steps")->addComponent<ExperienceStepsManager>();
        manager->steps.resize(count);
        for (int i = 0; i < count; ++i) {
            manager->steps[static_cast<std::size_t>(i)].stepEvents.addListener([this, i] { entered.push_back(i); });
            manager->steps[static_cast<std::size_t>(i)].stepEvents.bind(manager, "NextStep");
        }
    });
    frames(1);
    const int limit = static_cast<int>(ExperienceStepsManager::kMaxNesting);
    // With a limit of 4, for example, steps 0 to 3 would be entered and the request for step 4
    // refused, leaving the index at 3.
    EXPECT_EQ(manager->currentStepIndex, limit - 1);
    EXPECT_EQ(static_cast<int>(entered.size()), limit);
    EXPECT_EQ(countLogContaining("nest deeper than", log::Level::Warning), 1);
    // The earlier chain has unwound, so the nesting count starts afresh: with a limit of 4 this
    // call would enter steps 4 to 7 and stop at index 7.
    manager->NextStep();
    EXPECT_EQ(manager->currentStepIndex, 2 * limit - 1);
}

}  // namespace
