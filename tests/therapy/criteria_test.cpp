/*
 * Drives MedicalCriteriesBehaviour through timed and manual reveals of a short list of criteria.
 * The fixture builds three cards and records each raised event with its game time, so tests can
 * compare the order and timing of events with the visible cards and the sounds played. A timed
 * reveal holds a handle from StartAutoActivate until it finishes or is stopped, and while the
 * handle is held another start has no effect. The last tests bind a criterion's event list back to
 * the component to check the limits on nested reveals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "therapy_support.hpp"
#include "therapy/MedicalCriteriesBehaviour.hpp"

using namespace engine;

namespace {

class CriteriaReveal : public therapytest::TherapyTest {
protected:
    MedicalCriteriesBehaviour* criteria = nullptr;
    AudioSource* sound = nullptr;
    std::vector<SceneObject*> cards;
    std::vector<std::pair<int, double>> raised;  // (criterion, game time)
    // Game time after the first frame. Tests subtract it, so their expected times count from the
    // component's start.
    double startedAt = 0.0;

    // Three criteria; those listed in `withoutObject` have no object.
    void boot(bool autoStart, float interval = 1.0f, std::vector<int> withoutObject = {}) {
        fresh([=, this](Scene& s) {
            SceneObject* root = s.createObject("Criterios");
            criteria = root->addComponent<MedicalCriteriesBehaviour>();
            criteria->autoStart = autoStart;
            criteria->delayBetweenSteps = interval;
            sound = root->addComponent<AudioSource>();
            sound->playOnAwake = false;
            sound->setClip(std::make_shared<AudioClip>("revelar", 0.3f));
            criteria->audioSource = sound;
            // The list is filled again by each build, so index i is always the card of criterion i
            // in the current scene.
            cards.clear();
            for (int i = 0; i < 3; ++i) {
                MedicalStep step;
                SceneObject* card = s.createObject("Criterio" + std::to_string(i));
                cards.push_back(card);
                // The card is created either way; only the link from the criterion is left out.
                // That lets a test check that an unlinked card is never changed.
                if (std::find(withoutObject.begin(), withoutObject.end(), i) == withoutObject.end()) step.stepObject = card;
                step.onActivate.addListener([this, i] { raised.push_back({i, rt().time()}); });
                criteria->steps.push_back(step);
            }
        });
        frames(1);  // start
        startedAt = rt().time();
    }
    // Reads each card's own active flag, in criterion order.
    std::vector<bool> shown() const {
        std::vector<bool> out;
        for (SceneObject* c : cards) out.push_back(c->activeSelf());
        return out;
    }
    int sounds() const { return static_cast<int>(sound->history().size()); }
};

TEST_F(CriteriaReveal, AnIntervalThatIsNotANumberRevealsOnePerFrame) {
    boot(false, std::nanf(""));
    criteria->StartAutoActivate(std::nanf(""));
    // Three frames reveal one criterion each, and the fourth finds none left and ends the reveal,
    // just as with an interval of 0.
    frames(4);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(criteria->autoRevealHeld());
}

TEST_F(CriteriaReveal, TimedRevealShowsOnePerSecondWithItsSoundAndEndsAfterTheLast) {
    boot(true);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false})) << "all hidden at start";
    std::vector<double> revealTimes, soundTimes;
    double endedAt = -1.0;
    // Checks the handle after every frame and keeps the first time it is free; -1 means not seen
    // yet. The loop runs to 5 s, past the expected end, so an extra reveal or sound would also be
    // caught.
    while (rt().time() < startedAt + 5.0) {
        frames(1);
        if (!criteria->autoRevealHeld() && endedAt < 0.0) endedAt = rt().time() - startedAt;
    }
    for (auto& [i, t] : raised) revealTimes.push_back(t - startedAt);
    for (auto& play : sound->history()) soundTimes.push_back(play.time - startedAt);
    const std::vector<double> expected{1.0, 2.0, 3.0};
    ASSERT_EQ(revealTimes.size(), 3u);
    ASSERT_EQ(soundTimes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(revealTimes[i], expected[i], 1e-9) << i;
        EXPECT_NEAR(soundTimes[i], expected[i], 1e-9) << i;
        EXPECT_EQ(raised[i].first, static_cast<int>(i));
    }
    // The last criterion appears at 3 s, but the reveal waits one more interval before it finds
    // nothing left, so the handle is released at 4 s.
    EXPECT_NEAR(endedAt, 4.0, 1e-9);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
}

TEST_F(CriteriaReveal, StartingAgainWhileRunningChangesNothingNotEvenTheDelay) {
    boot(false);
    criteria->StartAutoActivate(0.5f);
    // If this call took effect, the first criterion would appear on the next frame instead of at
    // 0.5 s.
    criteria->StartAutoActivate(0.0f);
    // Stops one frame short: with kFrame at 1/64 s, 0.5 s is 32 frames, so 31 must raise nothing
    // and the next one must raise.
    runFor(0.5 - kFrame);
    EXPECT_TRUE(raised.empty());
    frames(1);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_NEAR(raised[0].second - startedAt, 0.5, 1e-9);
}

TEST_F(CriteriaReveal, ResetWhileRunningHidesAllAndTheRevealStartsOverAtItsNextTurn) {
    boot(true);
    runFor(2.0);  // criteria 0 and 1 shown
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false}));
    // The reset moves the position back to the beginning but leaves the running reveal and its
    // rhythm alone. The turn due at 3 s therefore shows criterion 0 again instead of criterion 2,
    // and the raised order is 0, 1, 0.
    criteria->ResetAll();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(criteria->autoRevealHeld());
    runFor(1.0);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    ASSERT_EQ(raised.size(), 3u);
    EXPECT_EQ(raised[2].first, 0);
    EXPECT_NEAR(raised[2].second - startedAt, 3.0, 1e-9);
}

TEST_F(CriteriaReveal, ManualStepsStopAtBothEndsAndHideTheLastRevealed) {
    boot(false);
    criteria->DeactivatePrevious();
    EXPECT_EQ(criteria->revealedIndex(), -1);
    // The fourth call is one too many: the index stays at 2 and no event is raised for it.
    for (int i = 0; i < 4; ++i) criteria->ActivateNext();
    EXPECT_EQ(criteria->revealedIndex(), 2);
    EXPECT_EQ(raised.size(), 3u);
    EXPECT_EQ(sounds(), 0) << "only the timed reveal plays the sound";
    criteria->DeactivatePrevious();
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false}));
    criteria->ActivateNext();
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(raised.back().first, 2);
}

TEST_F(CriteriaReveal, ACriterionWithoutObjectStillAdvancesAndRaises) {
    boot(false, 1.0f, {1});
    criteria->ActivateNext();
    criteria->ActivateNext();
    EXPECT_EQ(criteria->revealedIndex(), 1);
    EXPECT_EQ(raised.size(), 2u);
    criteria->DeactivatePrevious();
    criteria->DeactivatePrevious();
    // Cards 0 and 2 were hidden through their criteria. Card 1 has kept the active state it was
    // created with.
    EXPECT_EQ(criteria->revealedIndex(), -1);
    // The object the criterion does not name is never touched.
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
}

TEST_F(CriteriaReveal, NoIntervalRevealsOnePerFrame) {
    boot(false, 0.0f);
    criteria->StartAutoActivate(0.0f);
    for (int frame = 1; frame <= 3; ++frame) {
        frames(1);
        // The first reveal comes on the first frame, so after frame 1 the index is 0 and after
        // frame 3 it is 2.
        EXPECT_EQ(criteria->revealedIndex(), frame - 1) << frame;
    }
    // One more frame is needed for the reveal to notice that the list is finished and release its
    // handle.
    frames(1);
    EXPECT_FALSE(criteria->autoRevealHeld());
}

TEST_F(CriteriaReveal, AfterACompletedRevealANewOneWaitsFindsNothingAndEnds) {
    boot(true);
    runFor(4.0);
    ASSERT_FALSE(criteria->autoRevealHeld());
    // The argument is the wait before the first turn. The finished list isn't rewound, so after 2
    // s there is nothing to show and the reveal ends without an event or a sound; ResetAll would
    // be needed to show the criteria again.
    criteria->StartAutoActivate(2.0f);
    EXPECT_TRUE(criteria->autoRevealHeld());
    runFor(2.0 - kFrame);
    EXPECT_TRUE(criteria->autoRevealHeld());
    frames(1);
    EXPECT_FALSE(criteria->autoRevealHeld());
    EXPECT_EQ(raised.size(), 3u);
    EXPECT_EQ(sounds(), 3);
}

TEST_F(CriteriaReveal, ARevealEndedByDeactivationKeepsItsHandleUntilStopped) {
    boot(true);
    runFor(1.0);
    // Deactivating the object ends the reveal's progress but not its hold on the handle, and
    // activating it again doesn't resume it. The start that follows is therefore ignored.
    criteria->sceneObject().setActive(false);
    criteria->sceneObject().setActive(true);
    criteria->StartAutoActivate(0.0f);
    runFor(3.0);
    EXPECT_EQ(raised.size(), 1u) << "the held handle starts nothing";
    // Stopping releases the handle, so the next start works and goes on with criterion 1.
    criteria->StopAutoActivate();
    criteria->StartAutoActivate(0.0f);
    runFor(1.0);
    // Only one more event fits in this second: the delay of 0 applies to the first turn alone, and
    // the next turn comes a full delayBetweenSteps of 1 s after it, just past the end of the run.
    EXPECT_EQ(raised.size(), 2u);
}

TEST_F(CriteriaReveal, ACriterionListThatRevealsItselfAgainIsRefused) {
    boot(false);
    // Criterion 0's list starts over and reveals again: that would never end.
    criteria->steps[0].onActivate.bind(criteria, "ResetAll");
    // The order of the two bindings matters. The reset puts the index back to -1, so this call
    // aims at criterion 0 again while its list is still being raised, and it is refused with a
    // warning. Without the reset before it, the call would simply move on to criterion 1.
    criteria->steps[0].onActivate.bind(criteria, "ActivateNext");
    criteria->ActivateNext();
    EXPECT_EQ(raised.size(), 1u);
    EXPECT_EQ(criteria->revealedIndex(), -1) << "the reset in the list ran";
    EXPECT_EQ(countLogContaining("while its own event list is being raised", log::Level::Warning), 1);
    // A list that moves on to the next criterion is a chain, and it is fine.
    criteria->steps[0].onActivate.clear();
    criteria->steps[0].onActivate.bind(criteria, "ActivateNext");
    criteria->ActivateNext();
    // One call made two steps: criterion 0 was revealed, and its list revealed criterion 1.
    EXPECT_EQ(criteria->revealedIndex(), 1);
}

}  // namespace

namespace {

TEST_F(CriteriaReveal, ChainsOfCriteriaThatRevealTheNextAreBounded) {
    // Builds its own scene instead of using boot(), because the chain has to be longer than the
    // nesting limit. With 100 criteria, kMaxNesting must stay below 100 for the limit to be
    // reached.
    startWith([&](Scene& s) {
        criteria = s.createObject("Criterios")->addComponent<MedicalCriteriesBehaviour>();
        criteria->steps.resize(100);
        // Binding comes after the resize, so the steps no longer move in memory. Each criterion
        // reveals the next from inside its own event, one level deeper each time.
        for (MedicalStep& step : criteria->steps) step.onActivate.bind(criteria, "ActivateNext");
    });
    frames(1);
    criteria->ActivateNext();
    const int limit = static_cast<int>(MedicalCriteriesBehaviour::kMaxNesting);
    // Each level reveals one criterion, so a limit of N allows indices 0 to N - 1. The call after
    // that is refused, and as the chain stops there, the warning appears once.
    EXPECT_EQ(criteria->revealedIndex(), limit - 1);
    EXPECT_EQ(countLogContaining("nest deeper than", log::Level::Warning), 1);
}

}  // namespace
