// The lab's narration, information bubbles and end-of-video event.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "blocks/TweenStateAnimator.hpp"
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "fixture.hpp"
#include "registry_table.hpp"
#include "lab/LabQelvanoManager.hpp"
#include "lab/VideoEndEvent.hpp"

using namespace engine;

namespace {

// Checks lab narration, bubbles and the end-of-video event against a running engine on simulated
// time. The fixtures Lab and VideoEnd each build a small scene in build(), which a test calls
// first, and then let one frame pass so that the components have started. From there a test calls
// the component directly, steps time with runFor() or frames(), and compares what the listeners
// recorded and what the log holds. The registry test stands apart: it needs no scene and compares
// the registered field and operation names with a fixed table.
TEST(LabRegistry, FieldsAndOperationsKeepTheirNamesOrderAndAccess) {
    const std::vector<support::Registered> table = {
        {LabQelvanoManager::staticType(),
         {"+audioSource", "+clipToPlay", "+onClipStart", "+onClipEnd", "+bubbles", "+player", "+origin"},
         {"SetOrigin", "SetClipAndPlay", "PlayClip", "SetBubbleState"}},
        {VideoEndEvent::staticType(), {"+videoPlayer", "+onVideoEnd"}, {}},
    };
    for (const support::Registered& r : table) {
        EXPECT_EQ(support::fieldsOf(r.type), r.fields) << r.type.name;
        EXPECT_EQ(support::operationsOf(r.type), r.operations) << r.type.name;
    }
}

// The length is passed on unchecked, which lets a test hand over NaN as well as ordinary seconds.
Asset<AudioClip> clip(const char* name, float length) { return std::make_shared<AudioClip>(name, length); }

class Lab : public support::EngineTest {
protected:
    // Borrowed pointers into the scene, null until build() has run.
    LabQelvanoManager* lab = nullptr;
    AudioSource* source = nullptr;
    // Simulated time of each start and end event, in the order they fire; the sizes double as call
    // counts.
    std::vector<double> starts, ends;

    // `more` runs during scene setup, before the first frame, so objects it adds are there when
    // the components start.
    void build(std::function<void(Scene&)> more = {}) {
        startWith([&](Scene& s) {
            SceneObject* rig = s.createObject("XR Rig");
            rig->transform().setPosition(Vec3(5, 0, 5));
            SceneObject* origin = s.createObject("Origen");
            origin->transform().setPosition(Vec3(-2, 0, 3));
            origin->transform().setEulerAngles(Vec3(0, 90, 0));
            SceneObject* o = s.createObject("LabManager");
            source = o->addComponent<AudioSource>();
            // Without this the source could play on its own, and isPlaying() would no longer prove
            // that a narration call started it.
            source->playOnAwake = false;
            lab = o->addComponent<LabQelvanoManager>();
            lab->audioSource = source;
            lab->player = &rig->transform();
            lab->origin = &origin->transform();
            lab->onClipStart.addListener([this] { starts.push_back(rt().time()); });
            lab->onClipEnd.addListener([this] { ends.push_back(rt().time()); });
            if (more) more(s);
        });
        frames(1);
    }
};

TEST_F(Lab, ThePlayerIsPlacedAtTheOriginHalfASecondAfterTheStart) {
    build();
    Transform& rig = lab->player->sceneObject().transform();
    // Stops one frame short of the delay, so a placement that comes a frame early fails here and
    // one that comes late fails below.
    runFor(0.5 - kFrame);
    EXPECT_EQ(rig.position(), Vec3(5, 0, 5));
    frames(1);  // 0.5 s after the start at frame 1
    EXPECT_NEAR(glm::distance(rig.position(), Vec3(-2, 0, 3)), 0.0f, 1e-5f);
    EXPECT_NEAR(rig.eulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(Lab, OnlyTheLastNarrationStartedEndsWithItsEvent) {
    build();
    lab->SetClipAndPlay(clip("intro", 2.0f));
    EXPECT_TRUE(source->isPlaying());
    runFor(1.0);
    // The intro is 1 s into its 2 s, so its end is still pending when the second narration
    // replaces it.
    lab->SetClipAndPlay(clip("laboratorio", 3.0f));
    EXPECT_EQ(starts.size(), 2u);
    EXPECT_EQ(source->clip()->name, "laboratorio");
    EXPECT_EQ(lab->clipToPlay->name, "laboratorio");
    // This stretch runs past the moment the intro would have ended, 1 s from here; an empty list
    // proves that its end was dropped.
    runFor(3.0 - kFrame);
    EXPECT_TRUE(ends.empty());
    frames(1);
    // Exact comparison works because frame times are multiples of 1/64 s, which a double holds
    // without rounding.
    EXPECT_EQ(ends, std::vector<double>{starts[1] + 3.0});
    runFor(5.0);
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(Lab, APlainClipLeavesThePendingEndAlone) {
    build();
    lab->SetClipAndPlay(clip("intro", 2.0f));
    runFor(0.5);
    // PlayClip changes what the source plays but not clipToPlay, and it raises no start event, as
    // the next checks show.
    lab->PlayClip(clip("pitido", 0.3f));
    EXPECT_EQ(source->clip()->name, "pitido");
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(lab->clipToPlay->name, "intro");
    EXPECT_EQ(starts.size(), 1u);
    // 0.5 + 1.5 = 2.0 s: the end follows the intro's length although the 0.3 s clip has taken over
    // the source.
    runFor(1.5);
    EXPECT_EQ(ends, std::vector<double>{starts[0] + 2.0});
}

TEST_F(Lab, ANarrationWhoseLengthIsNotANumberEndsAtTheNextFrame) {
    build();
    // Every ordered comparison with NaN is false, so a wait on such a length could last for ever;
    // the end has to come on the next frame instead.
    lab->SetClipAndPlay(clip("roto", std::nanf("")));
    frames(1);
    EXPECT_EQ(ends.size(), 1u);
    lab->SetClipAndPlay(clip("intro", 2.0f));  // and the next narration still ends on its time
    runFor(2.0);
    EXPECT_EQ(ends.size(), 2u);
}

TEST_F(Lab, ANarrationWithoutAClipIsSkipped) {
    build();
    lab->SetClipAndPlay(clip("intro", 2.0f));
    runFor(1.0);
    lab->SetClipAndPlay(nullptr);
    EXPECT_EQ(countLog("SetClipAndPlay skipped: no clip", log::Level::Debug), 1);
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_EQ(source->clip()->name, "intro");
    EXPECT_TRUE(source->isPlaying());
    // 1.0 + 1.0 reaches the intro's 2 s, counted from its own start and not from the skipped call.
    runFor(1.0);
    EXPECT_EQ(ends.size(), 1u) << "the narration under way still ends";
}

TEST_F(Lab, NarrationsChainedFromTheirOwnEventsEachStartAndEnd) {
    build();
    auto second = clip("segunda", 1.0f);
    // Bound by operation name with a stored argument, so each end starts "segunda", the end of
    // "segunda" included.
    lab->onClipEnd.bind(lab, "SetClipAndPlay", Arg::ofAsset(second));
    // A start listener that starts a narration itself is not called round for ever.
    int nested = 0;
    lab->onClipStart.addListener([&] {
        // The counter lets just the first start event nest a call; the start raised by that nested
        // call finds it at 1 and does nothing.
        if (nested++ == 0) lab->SetClipAndPlay(clip("dentro", 5.0f));
    });
    lab->SetClipAndPlay(clip("primera", 1.0f));
    // The nested call runs inside the outer one's start event, so the outer call sets its clip
    // after it and "dentro" does not stay on the source.
    EXPECT_EQ(source->clip()->name, "primera") << "the outer call's clip last";
    // One end after 1 s means that the outer length counts, not the 5 s of the nested clip.
    runFor(1.0);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(source->clip()->name, "segunda");
    runFor(1.0);
    EXPECT_EQ(ends.size(), 2u) << "the chained narration ends, and starts the next";
}

TEST_F(Lab, BubblesAreShownByActivationAndHiddenByTheirAnimators) {
    std::vector<SceneObject*> bubble;
    build([&](Scene& s) {
        for (const char* name : {"Burbuja1", "Burbuja2", "SinAnimador"}) {
            SceneObject* b = s.createObject(name);
            if (std::string(name) != "SinAnimador") b->addComponent<TweenStateAnimator>();
            // Starts hidden, so that the first SetBubbleState(true) has something to activate.
            b->setActive(false);
            bubble.push_back(b);
        }
    });
    // The null entry sits at index 2, so the log's "bubble 2" means this gap, while bubble[2] of
    // the local list is at index 3.
    lab->bubbles = {bubble[0], bubble[1], nullptr, bubble[2]};
    lab->SetBubbleState(true);
    for (SceneObject* b : bubble) EXPECT_TRUE(b->activeSelf());
    runFor(1.0);
    int stops = 0;
    // Added after the first showing, so it counts from here on: a replay on the second show, then
    // the hide requests.
    bubble[0]->getComponent<TweenStateAnimator>()->OnIdleAnimationStop.addListener([&] { ++stops; });
    lab->SetBubbleState(true);
    EXPECT_EQ(stops, 0) << "already shown: nothing replays";

    lab->SetBubbleState(false);
    // The stop event is raised within the call itself; the object turns inactive later, in the
    // half second that follows.
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(bubble[0]->activeSelf()) << "hidden with their animation, not at once";
    runFor(0.5);
    EXPECT_FALSE(bubble[0]->activeSelf());
    EXPECT_FALSE(bubble[1]->activeSelf());
    EXPECT_TRUE(bubble[2]->activeSelf()) << "no animator: left as it is";
    EXPECT_EQ(countLog("SetBubbleState: 'SinAnimador' has no TweenStateAnimator; left as it is", log::Level::Debug), 1);
    // Three calls so far, two to show and one to hide, each logging the gap; the missing animator
    // matters only when hiding, hence one line above.
    EXPECT_EQ(countLog("SetBubbleState: bubble 2 is missing", log::Level::Debug), 3) << "once per call";
    // Hiding hidden bubbles asks their animators again; they stay hidden.
    lab->SetBubbleState(false);
    EXPECT_EQ(stops, 2);
    runFor(1.0);
    EXPECT_FALSE(bubble[0]->activeSelf());
    // And they come back with their enable sequence.
    lab->SetBubbleState(true);
    EXPECT_TRUE(bubble[0]->activeSelf());
    // Read before another frame runs: the enable sequence begins at half size.
    EXPECT_NEAR(bubble[0]->transform().localScale().x, 0.5f, 1e-5f);
}

// ---- end of video ----------------------------------------------------------------------------------

class VideoEnd : public support::EngineTest {
protected:
    VideoPlayer* player = nullptr;
    VideoEndEvent* watcher = nullptr;
    int ended = 0;

    // The first two flags have no effect when withPlayer is false.
    void build(bool loop, bool playerOnOwnObject, bool withPlayer = true) {
        startWith([&](Scene& s) {
            SceneObject* screen = s.createObject("Pantalla");
            if (withPlayer) {
                SceneObject* holder = playerOnOwnObject ? screen : s.createObject("Reproductor");
                player = holder->addComponent<VideoPlayer>();
                player->setClip(std::make_shared<VideoClip>("experimento", 2.0));
                player->loop = loop;
            }
            watcher = screen->addComponent<VideoEndEvent>();
            // A player on the watcher's own object is deliberately left unassigned, so the watcher
            // has to find it by itself.
            if (withPlayer && !playerOnOwnObject) watcher->videoPlayer = player;
            watcher->onVideoEnd.addListener([this] { ++ended; });
        });
        frames(1);
    }
};

TEST_F(VideoEnd, TheEndOfTheClipRaisesTheEventWithItsMessage) {
    build(false, true);
    player->play();
    runFor(2.0 - kFrame);
    EXPECT_EQ(ended, 0);
    frames(1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(countLog("✅ El video ha terminado.", log::Level::Info), 1);
    // Long enough for another pass of the 2 s clip, which must not happen without looping.
    runFor(3.0);
    EXPECT_EQ(ended, 1);
}

TEST_F(VideoEnd, ALoopingVideoReportsEveryPass) {
    build(true, false);
    player->play();
    runFor(6.0);
    // 6 s of a 2 s clip is three passes, the last ending on the final frame.
    EXPECT_EQ(ended, 3);
    EXPECT_EQ(countLog("✅ El video ha terminado."), 3);
}

TEST_F(VideoEnd, WithoutAPlayerTheErrorIsWrittenAndNothingIsWatched) {
    build(false, true, false);
    EXPECT_EQ(countLog("⚠️ No se encontró un componente VideoPlayer en este objeto.", log::Level::Error), 1);
}

TEST_F(VideoEnd, ADestroyedWatcherHearsNoMore) {
    build(true, false);
    player->play();
    // Only the watcher goes; the player keeps looping, and the 5 s that follow hold two clip ends,
    // at 2 s and 4 s.
    rt().destroy(watcher);
    runFor(5.0);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(countLog("✅ El video ha terminado."), 0);
}

}  // namespace
