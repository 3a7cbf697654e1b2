/*
 * Checks two cooperating parts of a washing exercise: anchors that count touches, and a manager
 * that switches sets of anchors on and off. In the first group a tagged hand moves through an
 * anchor's trigger box, and each pair whose kind and tag match counts the touch, plays the bubble
 * sound and raises its event once its count is reached. In the second group no physics contact is
 * needed: the tests switch anchor objects directly and count the manager's "all on" and "all off"
 * reports. Both fixtures count events through listeners, and frames must run before the effects of
 * a move or a switch can be seen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dressing/m1/AnchorsTypeManager.hpp"
#include "dressing/m1/ArmAnchor.hpp"
#include "dressing/m1/HandTagManager.hpp"
#include "dressing/m1/HandWashingManager.hpp"
#include "engine/audio.hpp"
#include "engine/physics.hpp"
#include "fixture.hpp"

using namespace engine;

namespace {

// Far enough from the origin that the hand does not overlap the anchor's box while it waits.
const Vec3 kAway(5.0f, 0.0f, 0.0f);

// An arm anchor (a trigger box at the origin), the bubble sound and a hand (a small sphere on a
// kinematic body) that the test moves in and out of the box.
class Anchors : public support::EngineTest {
protected:
    ArmAnchor* anchor = nullptr;
    AudioSource* bubble = nullptr;
    SceneObject* hand = nullptr;
    std::vector<int> raised;

    // Builds the anchor scene and runs two frames with the hand outside the box, so no touch has
    // been counted when a test begins. Without the sound, `bubble` stays null.
    void boot(std::vector<TagEventPair> pairs, anchorsTypes current, bool withSound = true) {
        // The tags are declared before the hand takes one, since the engine refuses a tag that is
        // not declared.
        rt().declareTag("Mano");
        rt().declareTag("ManoJabon");
        raised.assign(pairs.size(), 0);
        startWith([this, pairs, current, withSound](Scene& s) {
            if (withSound) {
                bubble = s.createObject("BubbleFx")->addComponent<AudioSource>();
                // Without this the source could play at start, and sounds() would count a play
                // that no touch caused.
                bubble->playOnAwake = false;
                bubble->setClip(std::make_shared<AudioClip>("burbuja", 0.2f));
            }
            auto* a = s.createObject("Anchor");
            a->addComponent<BoxCollider>()->isTrigger = true;
            anchor = a->addComponent<ArmAnchor>();
            anchor->tagEventPairs = pairs;
            anchor->currentType = current;
            for (std::size_t i = 0; i < pairs.size(); ++i)
                anchor->tagEventPairs[i].onTriggerEnterEvent.addListener([this, i] { ++raised[i]; });
            hand = s.createObject("Hand");
            hand->setTag("Mano");
            hand->addComponent<SphereCollider>()->radius = 0.1f;
            // Kinematic, so that the hand stays where the test puts it instead of falling or being
            // pushed.
            hand->addComponent<RigidBody>()->isKinematic = true;
            hand->transform().setPosition(kAway);
        });
        frames(2);
    }
    // In, then out again; a few frames each so that the fixed steps see both.
    void touch(int times = 1) {
        for (int i = 0; i < times; ++i) {
            hand->transform().setPosition(Vec3(0.0f));
            frames(3);
            hand->transform().setPosition(kAway);
            frames(3);
        }
    }
    // Counts plays started, one for each matching pair of each touch, whether or not the pair
    // raises its event.
    int sounds() const { return bubble ? static_cast<int>(bubble->history().size()) : 0; }
    static TagEventPair pair(anchorsTypes type, const char* tag, int needed = 1) {
        TagEventPair p;
        p.type = type;
        p.tagToTrigger = tag;
        p.triggerCountNeeded = needed;
        return p;
    }
};

TEST_F(Anchors, TouchesCountByTagAndKind) {
    struct Case {
        const char* name;
        std::vector<TagEventPair> pairs;
        anchorsTypes current;
        const char* handTag;
        int touches;
        std::vector<int> raised;
        int sounds;
    };
    // In the first row a count of 3 goes 1, 2, then 3, which raises and resets to 0, and the
    // fourth touch leaves it at 1: one event, but four sounds. Two matching pairs each play for
    // the same touch, hence two sounds from one touch.
    const std::vector<Case> table = {
        {"third touch raises, fourth starts again", {pair(anchorsTypes::Water, "Mano", 3)}, anchorsTypes::Water, "Mano", 4, {1}, 4},
        {"kind differs", {pair(anchorsTypes::Soap, "Mano")}, anchorsTypes::Water, "Mano", 2, {0}, 0},
        {"tag differs", {pair(anchorsTypes::Water, "Mano")}, anchorsTypes::Water, "ManoJabon", 2, {0}, 0},
        {"two matching pairs count one touch each",
         {pair(anchorsTypes::Water, "Mano"), pair(anchorsTypes::Water, "Mano")}, anchorsTypes::Water, "Mano", 1, {1, 1}, 2},
        {"only the pair of the current kind",
         {pair(anchorsTypes::Water, "Mano"), pair(anchorsTypes::Soap, "Mano")}, anchorsTypes::Soap, "Mano", 2, {0, 2}, 2},
        {"a count of 0 raises every touch", {pair(anchorsTypes::Towel, "Mano", 0)}, anchorsTypes::Towel, "Mano", 3, {3}, 3},
        {"a negative count raises every touch", {pair(anchorsTypes::Towel, "Mano", -2)}, anchorsTypes::Towel, "Mano", 2, {2}, 2},
        {"None is a kind like the others", {pair(anchorsTypes::None, "Mano")}, anchorsTypes::None, "Mano", 1, {1}, 1},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        // The old runtime is torn down before the next one is built, so counts, tags and sound
        // history start afresh for each row. boot() then replaces the object pointers, which would
        // otherwise dangle.
        rt_.reset();
        RuntimeConfig config;
        config.frameDelta = kFrame;
        rt_ = std::make_unique<Runtime>(config);
        boot(c.pairs, c.current);
        // Changed while the hand is still outside the box, so that the first touch already carries
        // the row's tag.
        hand->setTag(c.handTag);
        touch(c.touches);
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(sounds(), c.sounds);
    }
}

TEST_F(Anchors, APairKeepsItsCountAcrossDisablingAndResetsOnlyWhenItRaises) {
    boot({pair(anchorsTypes::Water, "Mano", 2)}, anchorsTypes::Water);
    touch();
    EXPECT_EQ(anchor->tagEventPairs[0].currentTriggerCount(), 1);
    anchor->setEnabled(false);
    anchor->setEnabled(true);
    // Enabling again leaves the box off for three seconds, so the second touch has to wait for 3.1
    // s to be noticed. It then brings the count from 1 to 2, which raises the event and resets the
    // count.
    runFor(3.1);
    touch();
    EXPECT_EQ(raised, std::vector<int>{1});
    EXPECT_EQ(anchor->tagEventPairs[0].currentTriggerCount(), 0);
}

TEST_F(Anchors, TheVolumeComesOnThreeSecondsAfterEachEnabling) {
    boot({pair(anchorsTypes::Water, "Mano")}, anchorsTypes::Water);
    auto* box = anchor->getComponent<BoxCollider>();
    // On from the scene data at the first enabling: touches count at once.
    touch();
    EXPECT_EQ(raised, std::vector<int>{1});

    anchor->setEnabled(false);
    EXPECT_FALSE(box->enabled());
    anchor->setEnabled(true);
    // The touch that follows takes six more frames, so the wait stops short of three seconds; a
    // longer one could let the box come on while the hand is still inside.
    runFor(2.9);
    touch();
    EXPECT_EQ(raised, std::vector<int>{1}) << "touched while the volume is still off";
    runFor(0.2);
    EXPECT_TRUE(box->enabled());
    touch();
    EXPECT_EQ(raised, std::vector<int>{2});

    // Switched off again before the delay is over: it stays off.
    anchor->sceneObject().setActive(false);
    // Switching the object on again begins another three-second wait. Disabling the component
    // during it must prevent the delayed switch-on, or the box would come on for a disabled
    // anchor.
    anchor->sceneObject().setActive(true);
    anchor->setEnabled(false);
    runFor(4.0);
    EXPECT_FALSE(box->enabled());
}

TEST_F(Anchors, AHandAlreadyInsideCountsWhenTheVolumeComesOn) {
    boot({pair(anchorsTypes::Water, "Mano")}, anchorsTypes::Water);
    anchor->setEnabled(false);
    anchor->setEnabled(true);
    // The hand enters while the box is off and never moves again, so the event can only come from
    // the box being switched on around it.
    hand->transform().setPosition(Vec3(0.0f));
    runFor(2.9);
    EXPECT_EQ(raised, std::vector<int>{0});
    runFor(0.3);
    EXPECT_EQ(raised, std::vector<int>{1});
}

TEST_F(Anchors, WithoutTheBubbleSoundTouchesStillCount) {
    boot({pair(anchorsTypes::Water, "Mano")}, anchorsTypes::Water, false);
    touch(2);
    EXPECT_EQ(raised, std::vector<int>{2});
    EXPECT_TRUE(logTexts(log::Level::Error).empty());
}

TEST_F(Anchors, ListenersMayChangeThePairsAndSwitchTheAnchorOff) {
    boot({pair(anchorsTypes::Water, "Mano"), pair(anchorsTypes::Water, "Mano")}, anchorsTypes::Water);
    // This listener runs in the middle of the anchor's pass over its pairs. Growing the vector can
    // move the pair being handled, and the object is switched off as well. The second pair must
    // still raise, and the first pair's count must still reset. The added pairs are of another
    // kind, so they cannot match this touch.
    anchor->tagEventPairs[0].onTriggerEnterEvent.addListener([this] {
        for (int i = 0; i < 20; ++i) anchor->tagEventPairs.push_back(pair(anchorsTypes::Soap, "Mano"));
        anchor->sceneObject().setActive(false);
    });
    touch();
    EXPECT_FALSE(anchor->sceneObject().activeSelf());
    EXPECT_FALSE(anchor->getComponent<BoxCollider>()->enabled());
    EXPECT_EQ(raised, (std::vector<int>{1, 1}));
    EXPECT_EQ(anchor->tagEventPairs[0].currentTriggerCount(), 0);
}

TEST_F(Anchors, ChangeTypeAndActivateColliderByName) {
    boot({pair(anchorsTypes::Fingers, "Mano")}, anchorsTypes::None);
    // Goes through the type's operation table by name and passes a plain integer, so it covers
    // both the lookup and the conversion of 5 to Fingers.
    const OperationInfo* change = ArmAnchor::staticType().findOperation("ChangeType");
    ASSERT_NE(change, nullptr);
    change->call(*anchor, Arg::of(5));
    EXPECT_EQ(anchor->currentType, anchorsTypes::Fingers);
    anchor->ActivateCollider(false);
    touch();
    EXPECT_EQ(raised, std::vector<int>{0});
    // Called by hand, the switch acts at once: the next touch counts without the three-second wait
    // that follows enabling.
    anchor->ActivateCollider(true);
    touch();
    EXPECT_EQ(raised, std::vector<int>{1});
}

TEST_F(Anchors, SetAnchorsTypeGivesEveryListedAnchorTheKindOfThatValue) {
    boot({}, anchorsTypes::Towel);
    ArmAnchor* second = nullptr;
    AnchorsTypeManager* manager = nullptr;
    {
        SceneObject* o = rt().createObject("Second");
        second = o->addComponent<ArmAnchor>();
        manager = rt().createObject("Types")->addComponent<AnchorsTypeManager>();
        // The empty reference sits in the middle so that `second` is reached only if the loop
        // skips it rather than stopping there.
        manager->AnchorList = {Ref<ArmAnchor>(anchor), Ref<ArmAnchor>(), Ref<ArmAnchor>(second)};
    }
    const std::vector<std::pair<int, anchorsTypes>> table = {
        {0, anchorsTypes::None}, {1, anchorsTypes::Water}, {2, anchorsTypes::Hands},
        {3, anchorsTypes::Soap}, {4, anchorsTypes::Towel}, {5, anchorsTypes::Fingers},
    };
    for (auto [index, kind] : table) {
        manager->SetAnchorsType(index);
        EXPECT_EQ(anchor->currentType, kind) << index;
        EXPECT_EQ(second->currentType, kind) << index;
    }
    // Values outside 0 to 5 must leave the kinds alone. The check relies on the table above ending
    // with Fingers, which is what both anchors still hold.
    for (int index : {-1, 6, 1 << 30}) {
        manager->SetAnchorsType(index);
        EXPECT_EQ(anchor->currentType, anchorsTypes::Fingers) << index;
        EXPECT_EQ(second->currentType, anchorsTypes::Fingers) << index;
    }
    EXPECT_TRUE(logTexts(log::Level::Error).empty());
}

TEST_F(Anchors, TheHandsTagDecidesWhatCounts) {
    boot({pair(anchorsTypes::Soap, "ManoJabon")}, anchorsTypes::Soap);
    auto* tags = hand->addComponent<HandTagManager>();
    touch();
    tags->ChangeTag("ManoJabon");
    EXPECT_EQ(hand->tag(), "ManoJabon");
    // The first touch carried "Mano" and matched nothing. This one counts, and so does the last,
    // because the refused tag leaves "ManoJabon" in place: two events in all.
    touch();
    tags->ChangeTag("NoDeclarada");  // not a project tag: refused by the engine
    EXPECT_EQ(hand->tag(), "ManoJabon");
    EXPECT_FALSE(logTexts(log::Level::Error).empty());
    touch();
    EXPECT_EQ(raised, std::vector<int>{2});
}

// ---- washing steps ---------------------------------------------------------------------------

class Washing : public support::EngineTest {
protected:
    std::vector<SceneObject*> own, others;
    SceneObject* inactive = nullptr;
    HandWashingManager* manager = nullptr;
    int activated = 0, deactivated = 0;

    // The manager's object starts switched off unless `now`; it starts when it is switched on.
    void boot(int ownCount = 2, bool starOnAwake = true, bool now = true) {
        // Only registers how the scene is built; its two anchors exist once a test loads "Other".
        scene("Other", [this](Scene& s) {
            for (const char* n : {"OtraA", "OtraB"}) {
                auto* o = s.createObject(n);
                o->addComponent<ArmAnchor>();
                others.push_back(o);
            }
        });
        startWith([this, ownCount, starOnAwake, now](Scene& s) {
            auto* parent = s.createObject("Brazo");
            for (int i = 0; i < ownCount; ++i) {
                auto* o = s.createObject("Ancla" + std::to_string(i), parent);
                o->addComponent<BoxCollider>()->isTrigger = true;
                o->addComponent<ArmAnchor>();
                // The manager's own anchors start switched off, so finding them on later shows
                // that an activation took place.
                o->setActive(false);
                own.push_back(o);
            }
            inactive = s.createObject("Apagada");
            inactive->addComponent<ArmAnchor>();
            inactive->setActive(false);
            auto* managerObj = s.createObject("Lavado");
            // Switched off before the manager is added, so that with `now` false it cannot start
            // until the test switches the object on.
            managerObj->setActive(now);
            manager = managerObj->addComponent<HandWashingManager>();
            for (auto* o : own) manager->armsAnchor.emplace_back(o);
            manager->starOnAwake = starOnAwake;
            // Attached while the scene is built, so that the activation made at start is counted
            // too.
            manager->OnAllAnchorsActivated.addListener([this] { ++activated; });
            manager->OnAllAnchorsDeactivated.addListener([this] { ++deactivated; });
        });
    }
};

TEST_F(Washing, ActivationSwitchesEveryAnchorOffAndItsOwnOn) {
    boot(2, true, false);
    // Loaded before the manager is switched on, because its two anchors have to be there when the
    // manager collects the anchors. Together with two own anchors and the inactive one they make
    // the five checked below.
    rt().loadScene("Other", LoadMode::Additive);
    frames(1);
    for (auto* o : others) EXPECT_TRUE(o->activeSelf());
    manager->sceneObject().setActive(true);
    frames(2);
    EXPECT_EQ(manager->anchorsInScene().size(), 5u);  // inactive anchors included
    // The own anchors are among the five collected, so they must be switched on after the general
    // switch-off, not before it.
    for (auto* o : own) EXPECT_TRUE(o->activeSelf());
    for (auto* o : others) EXPECT_FALSE(o->activeSelf());
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(deactivated, 0);

    // Anchors that were off when collected are switched off again by a new activation.
    inactive->setActive(true);
    manager->ActivateAnchors();
    EXPECT_FALSE(inactive->activeSelf());
    EXPECT_EQ(activated, 2);

    // Anchors of a scene unloaded since are skipped.
    rt().unloadSceneAsync("Other");
    // The unload is asynchronous, so a few frames let it finish and leave the collected list with
    // entries whose objects are gone.
    frames(3);
    manager->AutoDesactAnchors();
    for (auto* o : own) EXPECT_FALSE(o->activeSelf());
    manager->ActivateAnchors();
    EXPECT_EQ(activated, 3);
    EXPECT_TRUE(logTexts(log::Level::Error).empty());
}

TEST_F(Washing, ReportsOnceWhenAllItsAnchorsAreOff) {
    boot(3);
    frames(2);
    own[0]->setActive(false);
    own[2]->setActive(false);
    frames(3);
    EXPECT_EQ(deactivated, 0);
    // Off by its own switch: an anchor under a switched-off parent still counts as on.
    own[1]->parentObject()->setActive(false);
    frames(2);
    EXPECT_EQ(deactivated, 0);
    own[1]->setActive(false);
    frames(1);
    EXPECT_EQ(deactivated, 1);
    EXPECT_TRUE(manager->eventTriggered());
    EXPECT_FALSE(manager->isReady);

    // No longer watching: switching an anchor on and off again raises nothing.
    own[0]->setActive(true);
    frames(1);
    own[0]->setActive(false);
    frames(3);
    EXPECT_EQ(deactivated, 1);

    // A new cycle reports again.
    manager->ActivateAnchors();
    // The parent is still switched off here. The new cycle works all the same, because only each
    // anchor's own switch is looked at.
    for (auto* o : own) o->setActive(false);
    frames(1);
    EXPECT_EQ(deactivated, 2);
}

TEST_F(Washing, EmptyListReportsAtTheFirstCheckAndCompletionStopsWatching) {
    boot(0, false);
    frames(3);
    EXPECT_EQ(activated, 0);
    // With no anchors in the list, "all off" holds at once, but the report waits for the check in
    // the next frame instead of coming from within this call.
    manager->ActivateAnchors();
    EXPECT_EQ(deactivated, 0);
    frames(1);
    EXPECT_EQ(deactivated, 1);

    manager->ActivateAnchors();
    // Completing ends the watch before the next frame's check, which would otherwise report the
    // empty list again.
    manager->OnCompletedWashing();
    frames(3);
    EXPECT_EQ(deactivated, 1);
    manager->CheckAnchorsDeactivation();  // by hand it still reports
    EXPECT_EQ(deactivated, 2);
}

TEST_F(Washing, ADestroyedAnchorObjectCountsAsOff) {
    boot(2);
    frames(2);
    // A destroyed object can no longer be asked whether it is active; if it counted as on, the
    // cycle could never end.
    rt().destroy(own[0]);
    own[1]->setActive(false);
    frames(2);
    EXPECT_EQ(deactivated, 1);
}

TEST_F(Washing, ListenersMayStartTheNextCycleFromEitherReport) {
    boot(1);
    // Starting again from the activation report would never end; it is raised once.
    manager->OnAllAnchorsActivated.addListener([this] { manager->ActivateAnchors(); });
    frames(2);
    // The listener calls ActivateAnchors() while its own report is being raised, and that nested
    // call must not raise another.
    EXPECT_EQ(activated, 1);
    // Starting again from the "all off" report keeps the new cycle watching.
    manager->OnAllAnchorsDeactivated.addListener([this] { manager->ActivateAnchors(); });
    own[0]->setActive(false);
    frames(1);
    EXPECT_EQ(deactivated, 1);
    EXPECT_TRUE(own[0]->activeSelf());
    // Here the new cycle begins inside the report of the old one. If the manager cleared its state
    // after raising rather than before, it would undo the listener's restart and the second report
    // would never come.
    EXPECT_TRUE(manager->isReady);
    own[0]->setActive(false);
    frames(1);
    EXPECT_EQ(deactivated, 2);
}

}  // namespace
