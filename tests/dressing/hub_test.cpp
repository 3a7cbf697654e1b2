/*
 * Exercises the hub in three groups: the guided step sequence, the persistent document and
 * character holders, and the receiver of animation clip events. Each fixture builds a small scene,
 * lets the runtime start it, then drives the components by direct calls, bound events, key input
 * or played clips. Results are read from recorded listener calls, object state and log entries.
 * Scene contents are set up before the frame in which components start, because start-time values
 * such as the frozen step count depend on them.
 */
#include <gtest/gtest.h>

#include "dressing/m0/ApositosCaredon2NextStep.hpp"
#include "dressing/m0/DocDesactive.hpp"
#include "dressing/m0/ManagerMoment0APCaredon2.hpp"
#include "dressing/m0/MyAnimationEventReceiver.hpp"
#include "engine/animation.hpp"
#include "engine/input.hpp"
#include "fixture.hpp"

using namespace engine;

namespace {

// ---- the hub's guided sequence -----------------------------------------------------------------

class HubSteps : public support::EngineTest {
protected:
    // Set while the scene is being built, so it is null until boot has run.
    ApositosCaredon2NextStep* steps = nullptr;
    // Positions of the raised steps in the order of raising; a repeated step appears again.
    std::vector<int> raised;

    // n steps, each recording its position when raised; the ones in `absent` have no listener.
    void boot(int n, std::vector<int> absent = {}) {
        // The component is created with an empty list; the steps are added afterwards and must be
        // in place before the frame at the end of boot.
        startWith([&](Scene& s) { steps = s.createObject("HubSteps")->addComponent<ApositosCaredon2NextStep>(); });
        steps->events.resize(static_cast<std::size_t>(n));
        // Listeners capture the position by value, so each one records its own step and not the
        // final loop counter.
        for (int i = 0; i < n; ++i)
            if (std::find(absent.begin(), absent.end(), i) == absent.end())
                steps->events[static_cast<std::size_t>(i)].stepEvents.addListener([this, i] { raised.push_back(i); });
        frames(1);  // start freezes the count
    }
};

// Four calls on three steps: step 0 records, step 1 has no listener but still moves currentEvent
// on, step 2 records, and the fourth call finds currentEvent at 3, equal to maxEvents, and does
// nothing.
TEST_F(HubSteps, RaisesEachStepOnceInOrderThenNothing) {
    boot(3, {1});
    for (int k = 0; k < 4; ++k) steps->NextSteps();
    EXPECT_EQ(raised, (std::vector<int>{0, 2}));  // the step without a list still advanced
    EXPECT_EQ(steps->currentEvent, 3);
    EXPECT_EQ(steps->maxEvents, 3);
}

TEST_F(HubSteps, TheCountFrozenAtStartStopsItExactlyAtTheBoundary) {
    boot(2);
    // The list grows after start, but NextSteps compares with the count of 2 taken there. The
    // third call therefore leaves step 2 unraised, although it now exists and has a listener.
    steps->events.resize(3);
    steps->events[2].stepEvents.addListener([this] { raised.push_back(2); });
    for (int k = 0; k < 3; ++k) steps->NextSteps();
    EXPECT_EQ(raised, (std::vector<int>{0, 1}));
    EXPECT_EQ(steps->currentEvent, 2);
}

// Two limits are at work: NextSteps stops at the count frozen at start, while SetCurrentStep
// accepts an index within the list's present length.
TEST_F(HubSteps, StepsAddedAfterStartAreOnlyReachedBySetCurrentStep) {
    boot(2);
    steps->events.resize(4);
    steps->SetCurrentStep(3);  // the list's current length decides
    EXPECT_EQ(steps->currentEvent, 3);
    steps->NextSteps();  // past the frozen count: nothing
    EXPECT_TRUE(raised.empty());
    // The unchanged index is the telling check: the added steps have no listeners, so the empty
    // record alone would not show whether one had been raised.
    EXPECT_EQ(steps->currentEvent, 3);
    EXPECT_TRUE(logTexts(log::Level::Error).empty());

    // With four entries the valid range is 0 to 3, so -1 and 4 are the nearest bad values on each
    // side. Both leave the current step alone and write one error each, which gives the count of 2
    // below.
    for (int bad : {-1, 4}) {
        steps->SetCurrentStep(bad);
        EXPECT_EQ(steps->currentEvent, 3) << bad;
    }
    EXPECT_EQ(countLog("Índice de paso fuera de rango.", log::Level::Error), 2);
}

TEST_F(HubSteps, TheSpaceKeyAdvancesOnTheFrameItGoesDown) {
    boot(3);
    auto& input = rt().service<Input>();
    input.queueKey(KeyCode::Space, true);
    frames(3);  // held: only the first frame counts
    // The key must be released before a second press can count; the frame after the release raises
    // nothing.
    input.queueKey(KeyCode::Space, false);
    frames(1);
    EXPECT_EQ(raised, (std::vector<int>{0}));
    input.queueKey(KeyCode::Space, true);
    frames(1);
    EXPECT_EQ(raised, (std::vector<int>{0, 1}));
}

TEST_F(HubSteps, AStepThatCallsNextStepsAgainIsRaisedOnceAndReported) {
    boot(3);
    // The binding is added after the recording listener, so raising step 0 records it and then
    // calls NextSteps from inside the raise. Without the guard, step 1 would be raised within step
    // 0 and currentEvent would end at 2.
    steps->events[0].stepEvents.bind(steps, "NextSteps");
    steps->NextSteps();
    EXPECT_EQ(raised, (std::vector<int>{0}));
    EXPECT_EQ(steps->currentEvent, 1);
    EXPECT_EQ(countLogContaining("NextSteps ignored", log::Level::Debug), 1);  // no quoted message: silent
    steps->NextSteps();  // the guard is lifted once the step has been raised
    EXPECT_EQ(raised, (std::vector<int>{0, 1}));
}

// NextSteps must not overwrite an index set by the step's own listeners, even when the chosen
// index equals the current one. A plain comparison of the index before and after the raise would
// miss that repeat.
TEST_F(HubSteps, AStepThatSetsTheNextStepFromItsOwnListKeepsThatChoice) {
    boot(3);
    // The last step loops back to the first; the second jumps to itself (a repeat).
    steps->events[2].stepEvents.bind(steps, "SetCurrentStep", Arg::of(0));
    steps->events[1].stepEvents.bind(steps, "SetCurrentStep", Arg::of(1));
    // The first call raises 0 and moves to 1; the second raises 1, which chooses 1 again; the
    // third raises 1 once more. This gives 0, 1, 1 with the current step still 1.
    for (int k = 0; k < 3; ++k) steps->NextSteps();
    EXPECT_EQ(raised, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(steps->currentEvent, 1);
    // Clearing removes the recording listener along with the self-jump, so the recorder is added
    // again. Step 1 then advances normally to 2, whose binding chooses 0.
    steps->events[1].stepEvents.clear();
    steps->events[1].stepEvents.addListener([this] { raised.push_back(1); });
    steps->NextSteps();
    steps->NextSteps();
    EXPECT_EQ(raised, (std::vector<int>{0, 1, 1, 1, 2}));
    EXPECT_EQ(steps->currentEvent, 0) << "the last step chose the first as the next one";
    steps->NextSteps();
    EXPECT_EQ(raised.back(), 0);
    EXPECT_EQ(steps->currentEvent, 1);
}

// Validation overwrites a name already entered: "lavado" at position 1 becomes "step2".
TEST_F(HubSteps, ValidateNamesEveryEntryByItsPositionFromOne) {
    boot(3);
    steps->events[1].stepName = "lavado";
    steps->validate();
    EXPECT_EQ(steps->events[0].stepName, "step1");
    EXPECT_EQ(steps->events[1].stepName, "step2");
    EXPECT_EQ(steps->events[2].stepName, "step3");
}

// ---- the persistent holders -----------------------------------------------------------------------

class HubHolders : public support::EngineTest {
protected:
    // Failed ASSERT checks in SetUp keep the test body from running, so the tests can use roster
    // and holder without checking them again.
    void SetUp() override {
        scene("Hub", [](Scene& s) {
            auto* docHolder = s.createObject("DocHolder");
            docHolder->addComponent<DocDesactive>()->doc = Ref<SceneObject>(s.createObject("Documento", docHolder));
            auto* rosterObj = s.createObject("Roster");
            auto* roster = rosterObj->addComponent<ManagerMoment0APCaredon2>();
            auto* rig = s.createObject("Rig");
            roster->player = Ref<Transform>(&rig->transform());
            for (const char* name : {"Enfermera", "Paciente", "Medico"})
                roster->humans.emplace_back(s.createObject(name, rosterObj));
        });
        scene("Other", [](Scene& s) { s.createObject("OtherRoot"); });
        start("Hub");
        roster = ManagerMoment0APCaredon2::Instance->get();
        holder = DocDesactive::Instance->get();
        ASSERT_NE(roster, nullptr);
        ASSERT_NE(holder, nullptr);
    }
    // A destroyed character reads as false, just like a hidden one, so the result keeps one entry
    // per roster slot.
    std::vector<bool> visible() const {
        std::vector<bool> out;
        for (auto& h : roster->humans) out.push_back(h && h->activeSelf());
        return out;
    }
    ManagerMoment0APCaredon2* roster = nullptr;
    DocDesactive* holder = nullptr;
};

TEST_F(HubHolders, ASecondHubDestroysItsCopiesWholeAndTheFirstKeepsWinning) {
    SceneObject* firstDoc = holder->doc.get();
    EXPECT_TRUE(holder->sceneObject().persistent());
    EXPECT_TRUE(roster->sceneObject().persistent());
    // Loading the same scene again builds a second holder and a second roster while the first ones
    // live; two frames give the copies time to remove themselves.
    rt().loadScene("Hub", LoadMode::Additive);
    frames(2);
    EXPECT_EQ(DocDesactive::Instance->get(), holder);
    EXPECT_EQ(ManagerMoment0APCaredon2::Instance->get(), roster);
    EXPECT_EQ(DocDesactive::Instance.get()->doc.get(), firstDoc);
    // Only the first holders and their children remain.
    EXPECT_EQ(rt().findObjectsOfType<DocDesactive>(true).size(), 1u);
    EXPECT_EQ(rt().findObjectsOfType<ManagerMoment0APCaredon2>(true).size(), 1u);
    // Counting by name catches a document left behind by a copy: removing only the component, and
    // not its object with the children, would leave two.
    int docs = 0;
    rt().forEachObject([&](SceneObject& o) {
        docs += o.name() == "Documento";
        return true;
    });
    EXPECT_EQ(docs, 1);

    // Persistent: unloading the hub scene leaves them working.
    rt().unloadSceneAsync("Hub");
    frames(2);
    ASSERT_TRUE(DocDesactive::Instance.get());
    DocDesactive::Instance.get()->Desact(false);
    EXPECT_FALSE(firstDoc->activeSelf());
    DocDesactive::Instance.get()->Desact(true);
    EXPECT_TRUE(firstDoc->activeSelf());
}

// The roster is not reset between cases, so each case starts from the visibility left by the one
// before. In the first, 0 is shown and then hidden again when 2 is chosen. An index outside the
// list, 3 or -1, hides everyone and shows nobody.
TEST_F(HubHolders, SelectHumanShowsOnlyTheChosenCharacter) {
    struct Case {
        std::vector<int> calls;
        std::vector<bool> expected;
    };
    for (const Case& c : {Case{{0, 2}, {false, false, true}}, Case{{1}, {false, true, false}},
                          Case{{1, 3}, {false, false, false}}, Case{{2, -1}, {false, false, false}}}) {
        for (int index : c.calls) roster->SelectHuman(index);
        EXPECT_EQ(visible(), c.expected) << c.calls.back();
    }
    roster->SelectHuman(0);
    roster->DesactHumans();
    EXPECT_EQ(visible(), (std::vector<bool>{false, false, false}));
}

TEST_F(HubHolders, AMissingCharacterIsSkippedAndTheOthersStillWork) {
    // The slot of the destroyed character stays in the list, so later indexes do not shift: 1 is
    // still the second character. Choosing the empty slot 0 hides the others and shows none.
    rt().destroy(roster->humans[0].get());
    frames(1);
    roster->SelectHuman(1);
    EXPECT_EQ(visible(), (std::vector<bool>{false, true, false}));
    roster->SelectHuman(0);
    EXPECT_EQ(visible(), (std::vector<bool>{false, false, false}));
}

TEST_F(HubHolders, SetPlayerPositionMovesTheRigToTheTransformsWorldPose) {
    auto* point = rt().activeScene()->createObject("Point");
    point->transform().setPosition(Vec3(2, 0, -1));
    point->transform().setEulerAngles(Vec3(0, 135, 0));
    roster->SetPlayerPosition(&point->transform());
    EXPECT_EQ(roster->player->position(), Vec3(2, 0, -1));
    // Rotations are compared by the angle between them, which tolerates rounding.
    EXPECT_NEAR(math::angle(roster->player->rotation(), point->transform().rotation()), 0.0f, 1e-3f);
    // A null transform leaves the rig at the pose from the previous call.
    roster->SetPlayerPosition(nullptr);
    EXPECT_EQ(roster->player->position(), Vec3(2, 0, -1));
}

TEST_F(HubHolders, DesactWithoutADocumentChangesNothing) {
    // With the reference cleared, the call leaves one debug entry instead of failing.
    holder->doc = nullptr;
    holder->Desact(false);
    EXPECT_EQ(countLogContaining("Desact skipped", log::Level::Debug), 1);
}

// ---- animation events --------------------------------------------------------------------------

class AnimationEvents : public support::EngineTest {};

// The integer on a clip event is the index of the list to raise, so the value 1 reaches the second
// list. The end event carries no value and goes to a list of its own.
TEST_F(AnimationEvents, ClipEventsRaiseTheListsByPositionAndTheEndList) {
    MyAnimationEventReceiver* receiver = nullptr;
    Animator* animator = nullptr;
    std::vector<std::string> raised;
    startWith([&](Scene& s) {
        auto* obj = s.createObject("Character");
        auto controller = std::make_shared<AnimatorController>();
        AnimatorLayer& layer = controller->addLayer("Base Layer");
        layer.addState("Idle", 1.0f, true);
        AnimatorState& wave = layer.addState("Wave", 1.0f);
        wave.events = {{0.2f, "AnimationEvent", 1}, {0.4f, "AnimationEvent", 5}, {0.6f, "AnimationEvent", -1},
                       {1.0f, "OnAnimationEnd", std::nullopt}};
        animator = obj->addComponent<Animator>();
        animator->controller = controller;
        receiver = obj->addComponent<MyAnimationEventReceiver>();
    });
    // The lists are sized and given listeners before the clip plays; an index is checked against
    // the size when the event fires.
    receiver->AnimationEvents.resize(2);
    receiver->AnimationEvents[0].addListener([&] { raised.push_back("list0"); });
    receiver->AnimationEvents[1].addListener([&] { raised.push_back("list1"); });
    receiver->OnEndAnimation.addListener([&] { raised.push_back("end"); });
    animator->play("Wave");
    // Running past the clip's length of 1.0 makes sure the event placed at its very end is
    // reached.
    runFor(1.5);
    EXPECT_EQ(raised, (std::vector<std::string>{"list1", "end"}));  // 5 and -1 are outside the list
}

}  // namespace
