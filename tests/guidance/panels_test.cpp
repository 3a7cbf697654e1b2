/*
 * Runs a notification caller with a title panel and a normal panel through closing, delayed
 * opening, delayed options and gliding toward a focus point. The fixture builds the scene in code,
 * with half-second Open and Close animations and one audio source whose history tells which clip
 * played when. Tests move the clock to exact frame times and look just before and just after
 * something falls due. Delays count from the moment of the call, so the time at which a test makes
 * each call is part of what it checks.
 */
#include <gtest/gtest.h>

#include "blocks/LookAwayDetector.hpp"
#include "blocks/ObjectAnimator.hpp"
#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "fixture.hpp"
#include "guidance/NotificationCaller.hpp"

using namespace engine;
using Strings = std::vector<std::string>;

namespace {

// The raw pointers are filled by boot and point into the running scene, so a test calls boot
// before it uses any of them.
class Panels : public support::EngineTest {
protected:
    NotificationCaller* caller = nullptr;
    SceneObject* titlePanel = nullptr;
    SceneObject* normalPanel = nullptr;
    SceneObject* titleOption = nullptr;
    SceneObject* normalOption = nullptr;
    AudioSource* source = nullptr;
    Text* title = nullptr;
    Text* titleMessage = nullptr;
    Text* message = nullptr;

    // Builds a separate controller for each panel. The state names matter, because state() below
    // recognises a panel's state by comparing against exactly these three.
    static Animator* panelAnimator(SceneObject* o) {
        auto* a = o->addComponent<Animator>();
        auto ctrl = std::make_shared<AnimatorController>();
        auto& layer = ctrl->addLayer("Base Layer");
        layer.addState("Idle");
        layer.addState("Open", 0.5f);
        layer.addState("Close", 0.5f);
        a->controller = ctrl;
        return a;
    }

    void boot() {
        startWith([&](Scene& s) {
            auto* cam = s.createObject("Main Camera");
            cam->setTag("MainCamera");
            cam->addComponent<Camera>();
            auto* root = s.createObject("Notifications");
            // Both panels start two units away from this point, the title above it and the normal
            // one to its right. It is their first focus, so the glide test can follow one
            // coordinate of each.
            root->transform().setPosition(Vec3(0, 0, 4));
            source = root->addComponent<AudioSource>();
            source->playOnAwake = false;
            // Nothing assigns the detector to the caller. The sensor test relies on the caller
            // finding it on this child.
            s.createObject("Sensor", root)->addComponent<LookAwayDetector>();
            caller = root->addComponent<NotificationCaller>();
            caller->audioClipOpen = std::make_shared<AudioClip>("abrir", 0.3f);
            caller->audioClipClose = std::make_shared<AudioClip>("cerrar", 0.3f);
            titlePanel = s.createObject("TitlePanel");
            titlePanel->transform().setPosition(Vec3(0, 2, 4));
            normalPanel = s.createObject("NormalPanel");
            normalPanel->transform().setPosition(Vec3(2, 0, 4));
            caller->animatorPanelTitle = Ref<Animator>(panelAnimator(titlePanel));
            caller->animatorPanelNormal = Ref<Animator>(panelAnimator(normalPanel));
            title = s.createObject("Title", titlePanel, true)->addComponent<Text>();
            titleMessage = s.createObject("TitleMessage", titlePanel, true)->addComponent<Text>();
            message = s.createObject("Message", normalPanel, true)->addComponent<Text>();
            caller->titleText = Ref<Text>(title);
            caller->messageTittle = Ref<Text>(titleMessage);
            caller->messageNormal = Ref<Text>(message);
            titleOption = s.createObject("TitleOption", titlePanel);
            // The options need this component for their exit animation. MissingPiecesAreQuietSkips
            // adds one object without it.
            titleOption->addComponent<ObjectAnimator>();
            normalOption = s.createObject("NormalOption", normalPanel);
            normalOption->addComponent<ObjectAnimator>();
            caller->targetOptionsTittle.emplace_back(titleOption);
            caller->targetOptionsNormal.emplace_back(normalOption);
        });
        frames(1);
    }
    // Gives "?" when no known state matches, so a failed comparison still prints something
    // readable.
    std::string state(SceneObject* panel) const {
        auto info = panel->getComponent<Animator>()->currentStateInfo(0);
        for (const char* s : {"Idle", "Open", "Close"})
            if (info.isName(s)) return s;
        return "?";
    }
    Strings sounds() const {
        Strings out;
        for (auto& r : source->history()) out.push_back(r.clip + "@" + text::general(r.time));
        return out;
    }
    // Frames up to the given game time (a multiple of the frame).
    void until(double t) { runFor(t - rt().time()); }
};

TEST_F(Panels, StartHidesTheOptionsThroughTheirExitAnimation) {
    boot();
    EXPECT_TRUE(titleOption->activeSelf());
    // Start ran in the first frame, at 1/64 s, so the one second of hiding ends at 1 + 1/64 s.
    until(1.0 + kFrame);
    EXPECT_FALSE(titleOption->activeSelf());
    EXPECT_FALSE(normalOption->activeSelf());
}

TEST_F(Panels, CloseAndShowThenAnOptionHalfASecondLaterFollowTheTimeline) {
    boot();
    until(3.0);
    caller->CloseAndShowTextTitle("Paso 1");  // t = 0 of the timeline
    EXPECT_EQ(state(titlePanel), "Close");
    until(3.5);
    // Activation takes two seconds from its own call, so this one is due at 5.5 s, whatever the
    // close at 3 s and the opening at 4 s do.
    caller->ActivateTargetObject(titleOption);
    // One frame short of the second between closing and opening. The old text must still be there,
    // since it changes only while the panel is closed.
    until(4.0 - kFrame);
    EXPECT_EQ(title->text, "");
    frames(1);
    EXPECT_EQ(title->text, "Paso 1");
    EXPECT_EQ(state(titlePanel), "Open");
    until(5.5 - kFrame);
    EXPECT_FALSE(titleOption->activeSelf());
    frames(1);
    EXPECT_TRUE(titleOption->activeSelf());
    EXPECT_EQ(sounds(), (Strings{"cerrar@3", "abrir@4"}));
    EXPECT_EQ(state(normalPanel), "Idle");
}

TEST_F(Panels, TwoCloseAndShowsHalfASecondApartCloseTwiceOpenTwiceAndKeepTheSecondTitle) {
    boot();
    until(3.0);
    caller->CloseAndShowTextTitle("Primero");
    until(3.5);
    caller->CloseAndShowTextTitle("Segundo");
    until(4.0);
    // The second request does not cancel the first. Both run their full second, so the first title
    // shows from 4 s until the second replaces it at 4.5 s.
    EXPECT_EQ(title->text, "Primero");
    until(4.5);
    EXPECT_EQ(title->text, "Segundo");
    EXPECT_EQ(sounds(), (Strings{"cerrar@3", "cerrar@3.5", "abrir@4", "abrir@4.5"}));
}

TEST_F(Panels, AClosingPanelCancelsEveryPendingActivation) {
    boot();
    until(3.0);
    caller->ActivateTargetObject(titleOption);
    caller->ActivateTargetObject(normalOption);
    caller->CloseNormal();  // cancels the title panel's pending option too
    // Both options would have been due at 5 s, so at 6 s a surviving activation would show.
    until(6.0);
    EXPECT_FALSE(titleOption->activeSelf());
    EXPECT_FALSE(normalOption->activeSelf());
    caller->CloseNormal();  // closed already: the state and the sound again
    EXPECT_EQ(sounds(), (Strings{"cerrar@3", "cerrar@6"}));
}

TEST_F(Panels, TheSensorIsOnFromCloseAndShowUntilTheNextClose) {
    boot();
    LookAwayDetector* sensor = caller->sensor();
    ASSERT_NE(sensor, nullptr);
    caller->CloseAndShowMessageNormal("Mira aquí");
    EXPECT_TRUE(sensor->enabled());
    // The call came at 1/64 s, right after boot, which puts the text and the opening sound at 1 +
    // 1/64 s, before this point.
    until(2.0);
    EXPECT_EQ(message->text, "Mira aquí");
    caller->CloseNormal();
    EXPECT_FALSE(sensor->enabled());
    caller->SetTittleMessage("Nota");  // at once, on a closed panel, no sound
    EXPECT_EQ(titleMessage->text, "Nota");
    EXPECT_EQ(sounds(), (Strings{"cerrar@" + text::general(kFrame), "abrir@" + text::general(1.0 + kFrame),
                                 "cerrar@2"}));
}

TEST_F(Panels, BothPanelsGlideATenthPerStepFromOneSecondAfterStart) {
    boot();  // start ran at 1/64 s
    until(1.0);
    EXPECT_EQ(titlePanel->transform().position(), Vec3(0, 2, 4));
    frames(1);  // the first step is due at 1 + 1/64 s
    // A tenth of the distance from 2 to 0 is 0.2, which leaves 1.8. The x of the normal panel goes
    // the same way.
    EXPECT_FLOAT_EQ(titlePanel->transform().position().y, 1.8f);
    EXPECT_FLOAT_EQ(normalPanel->transform().position().x, 1.8f);
    until(12.0);
    const Vec3 rest = normalPanel->transform().position();
    // After n steps 2 * 0.9^n of the distance is left, which drops below 1e-5 at about 116 steps.
    EXPECT_LT(glm::length(rest - Vec3(0, 0, 4)), 1e-5f);
    frames(10);
    EXPECT_EQ(normalPanel->transform().position(), rest);  // within reach: left exactly alone

    // Sending only the title away moves the resting normal panel too, by a vanishing tenth.
    SceneObject* spot = rt().activeScene()->createObject("Spot");
    spot->transform().setPosition(Vec3(0, 3, 4));
    caller->SetPositionTittlePanel(&spot->transform());
    // A new focus takes effect one second after the call, so one frame earlier the caller's own
    // transform is still the focus.
    until(rt().time() + 1.0 - kFrame);
    EXPECT_EQ(caller->focusCurrentTittle.get(), &caller->transform());
    frames(1);
    EXPECT_EQ(caller->focusCurrentTittle.get(), &spot->transform());
    frames(1);
    // The title rested near 0 and now heads for 3. A single step covers a tenth of that, about
    // 0.3, and so passes the bound.
    EXPECT_GT(titlePanel->transform().position().y, 0.2f);
    EXPECT_NE(normalPanel->transform().position(), rest);
}

TEST_F(Panels, OnceDisabledThePanelsNoLongerGlideButFocusChangesStillLand) {
    boot();
    // Disabling ends the glide for good, and enabling again does not restart it. The focus change
    // is requested afterwards and still arrives, but with no glide left the panel stays where the
    // scene put it.
    caller->setEnabled(false);
    caller->setEnabled(true);
    caller->SetPositionNormalPanel(&titlePanel->transform());
    until(4.0);
    EXPECT_EQ(caller->focusCurrentNormal.get(), &titlePanel->transform());
    EXPECT_EQ(normalPanel->transform().position(), Vec3(2, 0, 4));
}

TEST_F(Panels, MissingPiecesAreQuietSkips) {
    boot();
    // Covers a null option, an option without an animator, a missing text, a null activation and a
    // null clip in one run.
    caller->targetOptionsNormal.emplace_back(nullptr);
    caller->targetOptionsNormal.emplace_back(rt().activeScene()->createObject("Plain"));
    caller->messageNormal.reset();
    caller->CloseAndShowMessageNormal("x");
    caller->ActivateTargetObject(nullptr);
    caller->PlayCustomClip(nullptr);
    until(4.0);
    // The panel opens even though it has no text to fill.
    EXPECT_EQ(state(normalPanel), "Open");
    EXPECT_TRUE(logTexts(log::Level::Error).empty());
    EXPECT_TRUE(logTexts(log::Level::Warning).empty());
}

}  // namespace
