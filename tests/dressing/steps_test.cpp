/*
 * Tests how a step manager moves through its list of steps, how an animation manager plays the
 * clip that belongs to the current step, and how a small wrapper watches one animator state. The
 * step index is the state both managers share: completing a step advances it, and the animation
 * manager clamps it at start and picks its clip by it. The step tests load a built scene through
 * the hub, attach counters to the managers' events, then call the managers or queue key input, let
 * frames pass, and compare counters, log texts and active objects. The expected texts are the
 * program's own Spanish messages, so rewording one there breaks the matching check here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dressing/m1/AnimationController.hpp"
#include "dressing/m1/AnimationManager.hpp"
#include "dressing/m1/StepManager.hpp"
#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/input.hpp"
#include "hub.hpp"

using namespace engine;

namespace {

// Writes its object's activation changes into the log, so that their order shows beside the
// step manager's own messages.
class Announcer : public Behaviour {
    ENGINE_COMPONENT(Announcer, Behaviour)
protected:
    void onEnabled() override { log::info("on:" + objectName()); }
    void onDisabled() override { log::info("off:" + objectName()); }
};
void Announcer::describe(TypeBuilder<Announcer>&) {}

// Settings for one built scene. Clips and animator states are separate lists so that a test can
// give a clip no matching state.
struct Moment1 {
    // The length of this list is also the number of steps; entry i becomes the flag of step i.
    std::vector<bool> deactivatePrevious{true, true, false};
    std::vector<std::string> clips{"Paso1", "Paso2", "Paso3"};
    std::vector<std::string> states{"Paso1", "Paso2", "Paso3"};
    bool withAnimations = false;
    bool narrationPlays = false;
    int startIndex = 0;
};

// Fixture that builds the scene and keeps pointers to what the tests inspect.
class Steps : public hubtest::HubTest {
protected:
    // These pointers own nothing. The scene builder sets them, so they name the copy built last,
    // and they dangle once that copy is destroyed.
    StepManager* manager = nullptr;
    AnimationManager* animations = nullptr;
    AudioSource* narration = nullptr;
    std::vector<SceneObject*> elements;
    // Not reset by boot(), so it numbers the copies built over a whole test; the start point's x
    // coordinate tells which copy moved the player.
    int builds = 0;
    int completed = 0, finished = 0, ended = 0;

    // The settings are captured by value because the builder runs after this call has stored it,
    // and again when a test enters the scene another time. listen() has to come last: manager is
    // null until enter() has run the builder. Events raised during the start are therefore not
    // counted.
    void boot(Moment1 m = {}) {
        completed = finished = ended = 0;
        scene("M1", [this, m](Scene& s) {
            ++builds;  // each copy has its own start point
            Transform* start = startPoint(s, "M1Start", Vec3(static_cast<float>(builds), 0, 3), 45.0f);
            auto* narrationObj = s.createObject("Narration");
            narration = narrationObj->addComponent<AudioSource>();
            narration->playOnAwake = m.narrationPlays;
            narration->setClip(std::make_shared<AudioClip>("narracion", 2.5f));
            manager = s.createObject("M1Manager")->addComponent<StepManager>();
            manager->playerStartPosition = Ref<Transform>(start);
            manager->audioSource = Ref<AudioSource>(narration);
            manager->currentStepIndex = m.startIndex;
            // A reload runs the builder again, and pointers from the previous copy must not stay
            // in the list.
            elements.clear();
            for (std::size_t i = 0; i < m.deactivatePrevious.size(); ++i) {
                auto* e = s.createObject("Step" + std::to_string(i));
                e->addComponent<Announcer>();
                // Steps begin switched off, so an active step object shows that the manager
                // started it.
                e->setActive(false);
                elements.push_back(e);
                Step step;
                step.elementsToActivate.emplace_back(e);
                step.shouldDeactivatePreviousStep = m.deactivatePrevious[i];
                manager->steps.push_back(step);
            }
            if (m.withAnimations) {
                auto* instructor = s.createObject("Instructor");
                auto controller = std::make_shared<AnimatorController>();
                AnimatorLayer& layer = controller->addLayer("Base Layer");
                layer.addState("Idle", 1.0f, true);
                for (const std::string& name : m.states) {
                    AnimatorState& st = layer.addState(name, 0.5f);
                    // The event sits at 0.5 s, the full length of the state, so it marks the end
                    // of the clip.
                    st.events.push_back({0.5f, "OnAnimationFinished", std::nullopt});
                }
                auto* animator = instructor->addComponent<Animator>();
                animator->controller = controller;
                animations = instructor->addComponent<AnimationManager>();
                animations->animator = Ref<Animator>(animator);
                for (const std::string& name : m.clips) {
                    auto clip = std::make_shared<AnimationClip>();
                    clip->name = name;
                    animations->animations.push_back(clip);
                }
                manager->animationManager = Ref<AnimationManager>(animations);
            }
        });
        bootHub({"M1"});
        enter("M1");
        listen();
    }
    // Attaches to the copy that the pointers name at this moment; a copy built later has no
    // counters until this is called again.
    void listen() {
        manager->onStepComplete.addListener([this] { ++completed; });
        manager->onFinishedMoment.addListener([this] { ++finished; });
        if (animations) animations->onAnimationEnd.addListener([this] { ++ended; });
    }
    std::vector<std::string> infos() const { return logTexts(log::Level::Info, true); }
    // Takes two frames, one with the key down and one with it released. The release is what
    // triggers a jump, so the jump falls in the second frame.
    void releaseN() {
        auto& input = rt().service<Input>();
        input.queueKey(KeyCode::N, true);
        frames(1);
        input.queueKey(KeyCode::N, false);
        frames(1);
    }
};

// The flag is set on step 0 and stays false on step 1, so the test pins down that the step being
// left decides whether its objects are switched off. The switch-off comes before the message, and
// the next step's activation after it.
TEST_F(Steps, CompletingThenStartingSwitchesObjectsInOrder) {
    struct Case {
        bool deactivatePrevious;
        std::vector<std::string> log;
        bool step0After;
    };
    for (const Case& c : {Case{true, {"off:Step0", "Pasando al siguiente paso...", "on:Step1"}, false},
                          Case{false, {"Pasando al siguiente paso...", "on:Step1"}, true}}) {
        restart();
        Moment1 m;
        m.deactivatePrevious = {c.deactivatePrevious, false, false};
        boot(m);
        manager->StartStepNext();  // index 0: nothing before it to switch off
        EXPECT_TRUE(elements[0]->activeSelf());
        manager->OnCompleteStep();
        EXPECT_EQ(manager->currentStepIndex, 1);
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(infos().back(), "Paso 1 completado.");
        // Drops the messages of step 0, so that the comparison below covers the move to step 1
        // alone.
        clearLog();
        manager->StartStepNext();
        EXPECT_EQ(infos(), c.log);
        EXPECT_EQ(elements[0]->activeSelf(), c.step0After);
        EXPECT_TRUE(elements[1]->activeSelf());
    }
}

// Starts on index 2, the last of three steps. Completing it raises the finished event instead of
// the step event, and starting from there finishes a second time.
TEST_F(Steps, PastTheLastStepEveryCompletionAndStartFinishesTheMoment) {
    Moment1 m;
    m.startIndex = 2;
    boot(m);
    manager->OnCompleteStep();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(countLog("Todos los pasos se han completado."), 1);
    EXPECT_EQ(countLogContaining("Paso "), 0);
    manager->StartStepNext();
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(countLog("Todos los pasos se han completado."), 2);
    EXPECT_EQ(countLog("Pasando al siguiente paso..."), 0);
}

// Adding one to the largest int would overflow, which is undefined behaviour, so the index has to
// stay where it is while both completions still finish the moment.
TEST_F(Steps, AnIndexAtTheLargestIntStillFinishesTheMoment) {
    boot();
    manager->currentStepIndex = std::numeric_limits<int>::max();
    manager->OnCompleteStep();
    manager->OnCompleteStep();
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(manager->currentStepIndex, std::numeric_limits<int>::max());
    manager->currentStepIndex = std::numeric_limits<int>::min();
    manager->StartStepNext();  // far before the first step: nothing
    EXPECT_EQ(finished, 2);
}

TEST_F(Steps, StartStepNextBeforeTheFirstStepDoesNothing) {
    boot();
    manager->currentStepIndex = -1;  // what an empty clip list leaves
    clearLog();
    manager->StartStepNext();
    EXPECT_TRUE(infos().empty());
    EXPECT_EQ(finished, 0);
    for (SceneObject* e : elements) EXPECT_FALSE(e->activeSelf());
    // The message carries the index after the increment: -1 becomes 0, which gives "Paso 0".
    manager->OnCompleteStep();  // the first completion brings it back to 0
    EXPECT_EQ(infos(), (std::vector<std::string>{"Paso 0 completado."}));
}

// The expected x of 1 is the build count of the first copy.
TEST_F(Steps, StartPlacesThePlayerHidesTheDocumentAndRaisesTheStartList) {
    boot();
    EXPECT_EQ(rig().position(), Vec3(1, 0, 3));
    EXPECT_NEAR(rig().eulerAngles().y, 45.0f, 1e-3f);
    EXPECT_FALSE(doc()->activeSelf());
    for (SceneObject* e : elements) EXPECT_FALSE(e->activeSelf());  // start activates no step

    // Every enabling places the player again, not only the first.
    rig().setPosition(Vec3(9, 9, 9));
    manager->setEnabled(false);
    EXPECT_EQ(rig().position(), Vec3(9, 9, 9));
    manager->setEnabled(true);
    EXPECT_EQ(rig().position(), Vec3(1, 0, 3));

    restart();
    // A list rather than a flag, so that one comparison checks both how often the event was raised
    // and whether the document was still visible.
    std::vector<bool> docWhenRaised;
    scene("M1", [&](Scene& s) {
        manager = s.createObject("M1Manager")->addComponent<StepManager>();
        // The listener is added inside the builder because the event is raised during the start;
        // one attached after enter(), as listen() does, would miss it.
        manager->onStartForMoment1.addListener([&] { docWhenRaised.push_back(doc()->activeSelf()); });
    });
    bootHub({"M1"});
    enter("M1");
    EXPECT_EQ(docWhenRaised, (std::vector<bool>{false}));  // raised once, after the document went away
}

TEST_F(Steps, JumpsAreRefusedDuringTheCooldownAndWhileTheNarrationPlays) {
    struct Case {
        double gap;  // seconds between the two key releases
        bool narration;
        int jumps;
    };
    // Either side of the 6 s default, and the narration refusing even after it.
    for (Case c : {Case{2.0, false, 1}, Case{5.9, false, 1}, Case{6.1, false, 2}, Case{7.0, false, 2},
                   Case{7.0, true, 0}}) {
        restart();
        boot();
        if (c.narration) {
            // The clip lasts 2.5 s, so without looping it would be over long before the second
            // release at 7 s.
            narration->loop = true;
            narration->play();
        }
        releaseN();
        // The second releaseN() spends two frames reaching its own release, so they are taken off
        // the wait here. For a gap of 5.9 s the two releases are then 5.9 s apart.
        runFor(c.gap - 2 * kFrame);
        releaseN();
        // Two accepted jumps go from index 0 to 2, still inside the three steps, so each accepted
        // jump logs one of these two messages.
        EXPECT_EQ(countLog("Paso 1 completado.") + countLog("Paso 2 completado."), c.jumps) << c.gap << c.narration;
        EXPECT_EQ(manager->currentStepIndex, c.jumps) << c.gap << c.narration;
    }
}

// No comparison with NaN is true, so a wait that tests for elapsed time in the wrong direction
// would never end. The test requires that both the jump lock and the start delay end promptly.
TEST_F(Steps, ACooldownOrStartDelayThatIsNotANumberEndsAtTheNextFrame) {
    Moment1 m;
    m.withAnimations = true;
    boot(m);
    runFor(2.0);  // the start's first clip
    manager->jumpStepCooldown = std::nanf("");
    animations->animationStartDelay = std::nanf("");
    manager->JumpStep();
    // JumpStep() moves the index to 1 but plays no clip itself, so the clip is requested
    // separately; the single "Paso2" message confirms it.
    animations->PlayNextAnimation();
    frames(2);
    EXPECT_EQ(countLog("Reproduciendo: Paso2"), 1);
    manager->JumpStep();  // unlocked again
    EXPECT_EQ(manager->currentStepIndex, 2);
    // Other routines still run on their own time.
    manager->jumpStepCooldown = 0.5f;
    // Lets the lock taken by the previous jump, made with the NaN cooldown, run out before the
    // next one.
    frames(2);
    manager->JumpStep();  // past the last step: finishes, locks for half a second
    EXPECT_EQ(finished, 1);
    runFor(0.5);
    manager->JumpStep();
    EXPECT_EQ(finished, 2);
}

TEST_F(Steps, OnlyTheReleaseOfNJumps) {
    boot();
    auto& input = rt().service<Input>();
    input.queueKey(KeyCode::N, true);
    frames(5);
    EXPECT_EQ(manager->currentStepIndex, 0);
    input.queueKey(KeyCode::N, false);
    frames(1);
    EXPECT_EQ(manager->currentStepIndex, 1);
    EXPECT_TRUE(elements[1]->activeSelf());  // the jump also started the next step
}

// A jump completes the step and then starts the next one, and either would finish the moment past
// the end. It must finish once, unlike the two separate calls in the earlier test.
TEST_F(Steps, AJumpFromTheLastStepFinishesTheMomentOnce) {
    Moment1 m;
    m.startIndex = 2;
    boot(m);
    manager->JumpStep();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(countLog("Todos los pasos se han completado."), 1);
}

TEST_F(Steps, DeactivatingTheManagerDuringTheCooldownLeavesJumpsLocked) {
    boot();
    manager->JumpStep();
    manager->sceneObject().setActive(false);
    manager->sceneObject().setActive(true);
    // Longer than the 6 s default, so the refused jump cannot be put down to a cooldown still
    // counting.
    runFor(10.0);
    manager->JumpStep();
    EXPECT_EQ(manager->currentStepIndex, 1);
}

TEST_F(Steps, AReloadedMoment1TakesOverOnlyOnceTheFirstIsGone) {
    boot();
    // Entering the scene again makes the builder overwrite manager, so the first one is remembered
    // here.
    StepManager* first = manager;
    // Unlike the raw pointer, this reference can be tested after its object has been destroyed.
    Ref<StepManager> firstRef(first);
    enter("M1");  // a second copy while the first lives: it removes itself without moving the player
    EXPECT_EQ(StepManager::Instance(), first);
    EXPECT_EQ(rig().position(), Vec3(1, 0, 3));
    EXPECT_EQ(rt().findObjectsOfType<StepManager>(true).size(), 1u);

    rt().unloadSceneAsync("M1");  // the oldest copy, the first manager's
    frames(2);
    EXPECT_FALSE(firstRef);
    EXPECT_EQ(StepManager::Instance(), nullptr);
    enter("M1");
    ASSERT_NE(StepManager::Instance(), nullptr);
    // The third build has its start point at x = 3. The second copy, at x = 2, never moved the
    // player.
    EXPECT_EQ(rig().position(), Vec3(3, 0, 3));
}

TEST_F(Steps, ExitMomentUnloadsSceneIndex0AndShowsTheDocument) {
    boot();
    manager->ExitMoment();
    // The document returns at once, while the scene stays loaded until the delayed unload;
    // checking both before time passes fixes that order.
    EXPECT_TRUE(doc()->activeSelf());
    EXPECT_TRUE(rt().isLoaded("M1"));
    runFor(3.0 + 4 * kFrame);
    EXPECT_FALSE(rt().isLoaded("M1"));
    EXPECT_LOG("La escena está completamente descargada.");
}

// ---- step animations ---------------------------------------------------------------------------

class StepAnimations : public Steps {
protected:
    Moment1 animated() {
        Moment1 m;
        m.withAnimations = true;
        return m;
    }
};

// The bounds are 0 and the clip count minus one. With three clips, 5 becomes 2 and -4 becomes 0.
// With no clips the upper bound is -1, below the lower one: 0 and 7 end at -1, while -2 ends at 0.
TEST_F(StepAnimations, StartClampsTheStepIndexToTheClipList) {
    struct Case {
        std::size_t clips;
        int index;
        int expected;
    };
    for (Case c : {Case{3, 5, 2}, Case{3, 1, 1}, Case{3, -4, 0}, Case{0, 0, -1}, Case{0, 7, -1}, Case{0, -2, 0}}) {
        restart();
        Moment1 m = animated();
        m.clips.resize(c.clips);
        m.startIndex = c.index;
        boot(m);
        EXPECT_EQ(manager->currentStepIndex, c.expected) << c.clips << " " << c.index;
        // The start during boot has already clamped the index, so the raw value is put back to
        // give the second call something to clamp.
        manager->currentStepIndex = c.index;
        animations->Start();  // the public start clamps again
        EXPECT_EQ(manager->currentStepIndex, c.expected) << c.clips << " " << c.index;
    }
}

// The play frame is itself the first advance, so the 32nd falls 31 frames later; the report comes
// one frame after that, which gives the 32 frames expected below.
TEST_F(StepAnimations, PlaysTheStepsClipAfterTheDelayAndReportsItsEndOnTheNextFrame) {
    boot(animated());
    double startedAt = rt().time();  // the frame of the managers' start
    runFor(1.0);
    ASSERT_NE(findLog("Reproduciendo: Paso1"), nullptr);
    const log::Entry playing = *findLog("Reproduciendo: Paso1");  // a copy: the log grows
    EXPECT_NEAR(playing.time - startedAt, 1.0, 1e-9);
    EXPECT_TRUE(animations->animator->currentStateInfo(0).isName("Paso1"));
    runFor(1.0);
    const log::Entry* report = findLog("Animación Paso1 terminada.");
    ASSERT_NE(report, nullptr);
    // The clip advances from its play frame on; its end event fires in the frame its 0.5 s are
    // reached (the 32nd advance), and the report follows in the next frame's update.
    EXPECT_EQ(report->frame, playing.frame + 32);
    EXPECT_EQ(ended, 1);
    // Another second without a new clip shows that the end is reported once and not repeated.
    runFor(1.0);
    EXPECT_EQ(ended, 1);
}

TEST_F(StepAnimations, AClipWithoutAStateOrPastTheListPlaysNothing) {
    Moment1 m = animated();
    m.states = {"Paso1", "Otro", "Paso3"};
    m.startIndex = 1;
    boot(m);
    runFor(1.5);
    EXPECT_EQ(logTexts(log::Level::Error), (std::vector<std::string>{"La animación Paso2 no existe en el Animator."}));
    // Sends the end notification by hand, as an animator event would, although the missing state
    // kept any clip from starting.
    animations->OnAnimationFinished();
    frames(2);
    EXPECT_EQ(ended, 0);  // nothing was started, so nothing ends

    // Three clips have indices 0 to 2, so 3 is the first one past the list.
    manager->currentStepIndex = 3;
    animations->PlayNextAnimation();
    runFor(1.5);
    EXPECT_LOG("No hay más animaciones para reproducir.");
    EXPECT_EQ(countLogContaining("Reproduciendo"), 0);
}

TEST_F(StepAnimations, AMomentWithoutStepsStartsNoAnimation) {
    Moment1 m = animated();
    m.deactivatePrevious = {};
    boot(m);
    runFor(2.0);
    EXPECT_EQ(countLogContaining("Reproduciendo"), 0);
    // Even the message for running out of clips is absent, so no play was attempted at all.
    EXPECT_NO_LOG("No hay más animaciones para reproducir.");
}

// Each release requests a clip with its own one-second delay, and the later request does not
// replace the earlier. Both read index 1 when they fire, about half a second apart, so the same
// clip is logged twice.
TEST_F(StepAnimations, TwoReleasesOfNWithinASecondPlayTheClipTwice) {
    boot(animated());
    runFor(2.0);  // the first clip has played
    clearLog();
    releaseN();  // jumps to step 1
    runFor(0.5);
    releaseN();  // refused jump, but a second delayed play
    runFor(1.5);
    EXPECT_EQ(manager->currentStepIndex, 1);
    EXPECT_EQ(countLog("Reproduciendo: Paso2"), 2);
}

TEST_F(StepAnimations, AClipThatNeverReportsItsEndNeverProducesTheReport) {
    Moment1 m = animated();
    m.states = {};
    boot(m);
    auto controller = std::make_shared<AnimatorController>();
    AnimatorLayer& layer = controller->addLayer("Base Layer");
    layer.addState("Idle", 1.0f, true);
    layer.addState("Paso1", 0.5f);  // no end event
    // The replacement has to be in place before the one-second start delay ends, because the
    // controller built by boot() has no "Paso1" state here.
    animations->animator->controller = controller;
    runFor(3.0);
    EXPECT_LOG("Reproduciendo: Paso1");
    EXPECT_EQ(countLogContaining("terminada"), 0);
    EXPECT_EQ(ended, 0);
}

// The index is changed while the clip is running. The end event is still raised, but 10 lies
// outside the three clips, so a debug message takes the place of the report that would name the
// clip.
TEST_F(StepAnimations, TheEndReportChecksTheClipIndex) {
    boot(animated());
    runFor(1.0 + kFrame);
    EXPECT_LOG("Reproduciendo: Paso1");
    animations->currentAnimationIndex = 10;  // serialized: scene data may change it
    runFor(1.0);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(countLogContaining("terminada"), 0);
    EXPECT_EQ(countLogContaining("not in the list", log::Level::Debug), 1);
}

// ---- the single-state wrapper ---------------------------------------------------------------------

class StateWrapper : public support::EngineTest {};

TEST_F(StateWrapper, PlaysItsStateAndRaisesTheEndOnlyForItOnceItHasRunThrough) {
    AnimationController* wrapper = nullptr;
    Animator* animator = nullptr;
    startWith([&](Scene& s) {
        auto* obj = s.createObject("Door");
        auto controller = std::make_shared<AnimatorController>();
        AnimatorLayer& layer = controller->addLayer("Base Layer");
        layer.addState("Idle", 1.0f, true);
        layer.addState("Open", 1.0f);
        animator = obj->addComponent<Animator>();
        animator->controller = controller;
        wrapper = obj->addComponent<AnimationController>();
    });
    int raised = 0;
    wrapper->OnAnimationEnd().addListener([&] { ++raised; });
    EXPECT_FALSE(wrapper->IsPlaying());  // no animator yet
    wrapper->initialize(animator, "Open");
    EXPECT_EQ(wrapper->AnimationName(), "Open");

    // Idle lasts 1 s and loops, so after 1.5 s it has run through once. The wrapper must compare
    // the state's name and not just its progress.
    runFor(1.5);  // Idle has looped past 1: not ours
    wrapper->CheckIfFinished();
    EXPECT_FALSE(wrapper->IsPlaying());
    EXPECT_EQ(raised, 0);

    wrapper->Play();
    runFor(0.5);
    EXPECT_TRUE(wrapper->IsPlaying());
    wrapper->CheckIfFinished();
    EXPECT_EQ(raised, 0);
    // Together with the first half second this reaches the full 1 s of "Open": it no longer counts
    // as playing, and the check raises the end.
    runFor(0.5);
    EXPECT_FALSE(wrapper->IsPlaying());
    wrapper->CheckIfFinished();
    EXPECT_EQ(raised, 1);
}

}  // namespace
