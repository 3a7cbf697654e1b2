/*
 * Drives the shell's countdown and button sounds through a running engine and checks what they
 * show, raise and play. A listener bound by operation name notes each event list along with the
 * label's text at that moment, so the order of label and event can be compared. The countdown is
 * built inactive, and activating its object starts the run, after which tests step frames of 1/64
 * s. The sound tests send pointer events to a button and read the play history of the audio
 * sources. A last test pins the names, order and access under which the components are registered,
 * with some default values.
 */
#include "shell/CountdownTimer.hpp"

#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/ui.hpp"
#include "fixture.hpp"
#include "registry_table.hpp"
#include "shell/ButtonSounds.hpp"
#include "shell/PostExposureAdjuster.hpp"

namespace {

using engine::SceneObject;

class Listener : public engine::Behaviour {
    ENGINE_COMPONENT(Listener, engine::Behaviour)
public:
    std::vector<std::string> heard;
    std::vector<std::string> labels;  // the label's text when each list ran
    engine::Ref<engine::Text> label;
    void Started() { note("started"); }
    void Ended() { note("ended"); }

private:
    // Writes one entry to each vector, with an empty string when there is no label, so an index in
    // heard always belongs to the same index in labels.
    void note(const char* what) {
        heard.emplace_back(what);
        labels.push_back(label ? label->text : "");
    }
};
// The event lists are bound with these strings, so the names here and in the bind calls have to
// agree.
void Listener::describe(engine::TypeBuilder<Listener>& b) { b.op("Started", &Listener::Started).op("Ended", &Listener::Ended); }

class CountdownTest : public support::EngineTest {
protected:
    // These point into the current runtime and are set again by build. Replacing the runtime
    // leaves them stale until then.
    CountdownTimer* countdown = nullptr;
    engine::Text* label = nullptr;
    Listener* listener = nullptr;

    void build(float seconds, bool withLabel = true) {
        startWith([&, seconds, withLabel](engine::Scene& s) {
            listener = s.createObject("Listener")->addComponent<Listener>();
            SceneObject* o = s.createObject("Countdown");
            // Inactive while it is put together, so no run can begin before the time, label and
            // lists are set. Each test begins the run by activating the object.
            o->setActive(false);
            countdown = o->addComponent<CountdownTimer>();
            countdown->countdownTime = seconds;
            if (withLabel) {
                label = s.createObject("Label", o)->addComponent<engine::Text>();
                countdown->countdownText = label;
                listener->label = label;
            }
            countdown->OnEnabledEvent.bind(listener, "Started");
            countdown->countdownEndEvent.bind(listener, "Ended");
        });
    }
    // The label after every frame until the end event, with the frame it came in.
    std::vector<std::string> labelsUntilEnd(int maxFrames, int& endFrame) {
        // Keeps a text only when it differs from the one before, so the result is the sequence of
        // changes. endFrame counts from 1 and stays -1 if no end comes within maxFrames. It needs
        // a label, and a listener whose latest entry is not already an end, or it would stop after
        // one frame.
        std::vector<std::string> seen;
        endFrame = -1;
        for (int i = 1; i <= maxFrames && endFrame < 0; ++i) {
            frames(1);
            if (seen.empty() || seen.back() != label->text) seen.push_back(label->text);
            if (!listener->heard.empty() && listener->heard.back() == "ended") endFrame = i;
        }
        return seen;
    }
};

// 3.5 s rounds up to 4, and the label drops to 3 when exactly 3 s are left, after 32 frames. Zero
// is reached after 224 frames and stays visible for one, since the end list runs in frame 225.
TEST_F(CountdownTest, ShowsWholeSecondsRoundedUpAndEndsTheFrameAfterZero) {
    build(3.5f);
    countdown->sceneObject().setActive(true);
    EXPECT_EQ(label->text, "4");
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"started"}));
    int endFrame = 0;
    EXPECT_EQ(labelsUntilEnd(400, endFrame), (std::vector<std::string>{"4", "3", "2", "1", "0"}));
    EXPECT_EQ(endFrame, 3 * 64 + 32 + 1);  // zero after 3.5 s; the end in the next frame
    EXPECT_EQ(listener->labels.back(), "0");
    EXPECT_FALSE(countdown->running());
    frames(10);
    EXPECT_EQ(listener->heard.size(), 2u);  // one end only
}

// Enabling starts over from the full time, so the 8 s left at the pause are discarded.
// StartCountdown also resets the label to 10 but does not raise the enable list: three starts
// leave only two entries. The final 0.1 s leaves room for the extra frame between zero and the
// end.
TEST_F(CountdownTest, EnablingAgainRestartsAndDisablingPauses) {
    build(10.0f);
    countdown->sceneObject().setActive(true);
    runFor(2.0);
    EXPECT_EQ(label->text, "8");
    countdown->setEnabled(false);
    runFor(5.0);
    EXPECT_EQ(label->text, "8");  // paused
    countdown->setEnabled(true);
    EXPECT_EQ(label->text, "10");
    runFor(1.0);
    countdown->StartCountdown();  // a restart during a run
    EXPECT_EQ(label->text, "10");
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"started", "started"}));
    runFor(10.1);
    EXPECT_EQ(listener->heard.back(), "ended");
}

TEST_F(CountdownTest, ZeroOrLessEndsOnTheFirstFrameAndALabelIsOptional) {
    struct Case {
        float seconds;
        const char* shownAtEnable;
    };
    // -2.5 rounds up to -2, which is shown until the first frame sets the label to 0 and ends the
    // run. 0.25 s takes 16 frames to reach zero and ends in the next, hence 17.
    for (Case c : {Case{0.0f, "0"}, Case{-2.5f, "-2"}, Case{0.25f, "1"}}) {
        rt_.reset();
        engine::RuntimeConfig config;
        config.frameDelta = kFrame;
        rt_ = std::make_unique<engine::Runtime>(config);
        build(c.seconds);
        countdown->sceneObject().setActive(true);
        EXPECT_EQ(label->text, c.shownAtEnable) << c.seconds;
        int endFrame = 0;
        labelsUntilEnd(100, endFrame);
        EXPECT_EQ(label->text, "0") << c.seconds;
        EXPECT_EQ(endFrame, c.seconds <= 0.0f ? 1 : 17) << c.seconds;
    }
    rt_.reset();
    engine::RuntimeConfig config;
    config.frameDelta = kFrame;
    rt_ = std::make_unique<engine::Runtime>(config);
    // Without a label build leaves the fixture's label pointer as it was, aimed at the runtime
    // just destroyed. This part therefore reads the listener alone and does not use
    // labelsUntilEnd.
    build(1.0f, false);
    countdown->sceneObject().setActive(true);
    runFor(1.1);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"started", "ended"}));
}

// The end list may start the countdown again: the new run is kept.
TEST_F(CountdownTest, EndListThatRestartsKeepsTheNewRun) {
    build(1.0f);
    // Bound after the listener, so a single end both notes the event and starts the next run. The
    // run has to be marked as finished before the list is raised, or the restart would be wiped
    // out. Each run of 1 s ends in its 65th frame, so two ends fit into the 2.1 s.
    countdown->countdownEndEvent.bind(countdown, "StartCountdown");
    countdown->sceneObject().setActive(true);
    runFor(1.1);
    EXPECT_TRUE(countdown->running());
    EXPECT_EQ(label->text, "1");
    runFor(1.0);
    EXPECT_EQ(std::count(listener->heard.begin(), listener->heard.end(), "ended"), 2);
}

TEST_F(CountdownTest, ThreeToOneRaisesItsListAndTheEndCanBeCalledByName) {
    CountdownThreeToOne* three = nullptr;
    build(5.0f);
    three = rt().createObject("ThreeTwoOne")->addComponent<CountdownThreeToOne>();
    three->countdownFinished.bind(listener, "Ended");
    three->CountdownFinished();
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"ended"}));
    countdown->sceneObject().setActive(true);
    // Calls the operation by its registered name, and the frame below lets the zero delay expire.
    // It raises the end list without touching the run, which still has almost 5 s to go.
    countdown->invoke("ExecuteCountdownEndEvent", 0.0);
    frames(1);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"ended", "started", "ended"}));
    EXPECT_TRUE(countdown->running());  // the countdown itself goes on
}

class ButtonSoundTest : public support::EngineTest {
protected:
    // Prepares an object with a manager and a source but does not connect the two, as the manager
    // picks up its own source at wake-up. The source stays silent at start, so its history holds
    // only what the manager plays. Clips carry the object's name, which tells the managers apart
    // in the results.
    engine::AudioSource* sourceOf(const char* name, SceneObject*& obj, engine::Scene& s) {
        obj = s.createObject(name);
        auto* source = obj->addComponent<engine::AudioSource>();
        source->playOnAwake = false;
        auto* m = obj->addComponent<ButtonSoundsManager>();
        m->hoverSound = std::make_shared<engine::AudioClip>(std::string(name) + "_hover", 0.1f);
        m->clickSound = std::make_shared<engine::AudioClip>(std::string(name) + "_click", 0.1f);
        return source;
    }
    static std::vector<std::string> played(const engine::AudioSource& s) {
        std::vector<std::string> out;
        for (auto& r : s.history()) out.push_back(r.clip);
        return out;
    }
};

TEST_F(ButtonSoundTest, HoverAndClickPlayThroughTheManagerThatWokeLast) {
    engine::AudioSource *first = nullptr, *second = nullptr;
    SceneObject *firstObj = nullptr, *secondObj = nullptr, *button = nullptr;
    startWith([&](engine::Scene& s) {
        first = sourceOf("A", firstObj, s);
        second = sourceOf("B", secondObj, s);
        s.createObject("EventSystem")->addComponent<engine::EventSystem>();
        button = s.createObject("Button");
        button->addComponent<engine::Button>();
        button->addComponent<ButtonSounds>();
    });
    engine::EventSystem* es = engine::EventSystem::current();
    ASSERT_NE(es, nullptr);
    // No frame is stepped between these calls, so none of the 0.1 s clips can finish and three are
    // still playing when they are counted.
    es->pointerEnter(button);
    es->click(button);
    es->click(button);
    EXPECT_TRUE(played(*first).empty());
    EXPECT_EQ(played(*second), (std::vector<std::string>{"B_hover", "B_click", "B_click"}));
    EXPECT_EQ(second->playingOneShots(), 3);  // one-shots overlap

    // The last manager gone: the element plays nothing and says so quietly.
    rt().destroy(secondObj);
    frames(1);
    es->click(button);
    // The first manager still exists but does not take over again: once the current one is gone,
    // the button stays silent.
    EXPECT_TRUE(played(*first).empty());
    EXPECT_TRUE(logged("ButtonSounds: no button sound manager; no sound", engine::log::Level::Debug));
}

TEST_F(ButtonSoundTest, TheManagerUsesTheSourceOnItsOwnObjectOnly) {
    ButtonSoundsManager* m = nullptr;
    engine::AudioSource* elsewhere = nullptr;
    startWith([&](engine::Scene& s) {
        elsewhere = s.createObject("Elsewhere")->addComponent<engine::AudioSource>();
        elsewhere->playOnAwake = false;
        m = s.createObject("Manager")->addComponent<ButtonSoundsManager>();
        m->clickSound = std::make_shared<engine::AudioClip>("click", 0.1f);
        m->audioSource = elsewhere;  // replaced at wake-up by the one on its own object: none
    });
    // The assigned source is not kept as a fallback, so the click below finds nothing to play on,
    // even though a working source exists on another object.
    EXPECT_FALSE(m->audioSource);
    m->PlayClickSound();
    EXPECT_TRUE(elsewhere->history().empty());
    EXPECT_TRUE(logged("ButtonSoundsManager: no audio source; click sound skipped", engine::log::Level::Debug));
}

// Scene data and bindings reach these components by name: fields in declaration order
// ("+" public, "-" private) and the operations.
TEST(ShellPartsRegistry, FieldsAndOperationsKeepTheirNamesOrderAndAccess) {
    // The lists are compared in full and in order, so adding, renaming, moving or changing the
    // access of a field or operation has to be repeated here. Empty lists state that a type
    // registers nothing.
    const std::vector<support::Registered> table = {
        {PostExposureAdjuster::staticType(),
         {"+globalVolume", "+minExposure", "+maxExposure", "+adjustmentDuration"},
         {"FadeIn", "FadeOut", "AdjustPostExposure"}},
        {CountdownTimer::staticType(),
         {"+countdownTime", "+countdownText", "+OnEnabledEvent", "+countdownEndEvent", "-currentTime", "-isRunning"},
         {"StartCountdown", "ExecuteCountdownEndEvent"}},
        {CountdownThreeToOne::staticType(), {"+countdownFinished"}, {"CountdownFinished"}},
        {ButtonSoundsManager::staticType(), {"+hoverSound", "+clickSound", "+audioSource"},
         {"PlayHoverSound", "PlayClickSound"}},
        {ButtonSounds::staticType(), {}, {}},
    };
    for (const support::Registered& r : table) {
        EXPECT_EQ(support::fieldsOf(r.type), r.fields) << r.type.name;
        EXPECT_EQ(support::operationsOf(r.type), r.operations) << r.type.name;
    }
    const PostExposureAdjuster fade;
    EXPECT_FLOAT_EQ(fade.minExposure, 0.0f);
    // The larger effect has the smaller number: maxExposure lies below minExposure, so code must
    // not assume that min is less than max.
    EXPECT_FLOAT_EQ(fade.maxExposure, -10.0f);
    EXPECT_FLOAT_EQ(fade.adjustmentDuration, 2.0f);
    EXPECT_FLOAT_EQ(CountdownTimer().countdownTime, 10.0f);
}

}  // namespace
