/*
 * Checks how the trigger and collision controllers count contacts per entry and fall silent at a
 * limit, and how a touch button latches and re-arms. Each fixture's boot builds a scene and ties
 * every event to a Trace, so a test can compare the exact order in which things fired. Contacts
 * are mostly handed straight to the behaviour, which answers before the call returns; two tests
 * move bodies instead and let the physics step find the contact. The pointers in the fixtures are
 * null until boot has run, so it comes first in each test that uses them.
 */
#include <gtest/gtest.h>

#include "blocks/MultiCollisionEventController.hpp"
#include "blocks/MultiTriggerEventController.hpp"
#include "blocks/TriggerEvents.hpp"
#include "blocks_support.hpp"
#include "engine/animation.hpp"
#include "engine/physics.hpp"

using namespace engine;
using blocks_test::Trace;
using Strings = std::vector<std::string>;
using Contact = Behaviour::Contact;

namespace {

// Only the front part of the message: the tests append the tag to get the full logged line, or
// search for this part alone to show that no limit was reported.
const std::string kTriggerLimit = MultiTriggerEventController::kLimitMessage;

class Zones : public support::EngineTest {
protected:
    Trace trace;
    MultiTriggerEventController* zone = nullptr;
    Collider* player = nullptr;
    Collider* tool = nullptr;
    Collider* plain = nullptr;

    // Entries given as (tag, limit); each entry's lists note "<i>.enter" etc.
    void boot(std::vector<std::pair<std::string, int>> entries) {
        // Declared before the scene is built, because the visitor named Tool is given this tag
        // while the scene is being set up.
        rt().declareTag("Tool");
        startWith([&](Scene& s) {
            auto* z = s.createObject("Zone");
            z->addComponent<BoxCollider>()->isTrigger = true;
            zone = z->addComponent<MultiTriggerEventController>();
            for (std::size_t i = 0; i < entries.size(); ++i) {
                TriggerEvent e;
                e.triggeringTag = entries[i].first;
                e.maxTriggers = entries[i].second;
                zone->triggerEvents.push_back(e);
            }
            // A second loop, run once the vector has its final size: a later push_back could
            // reallocate it and leave `e` referring to an entry that has moved.
            for (std::size_t i = 0; i < entries.size(); ++i) {
                auto& e = zone->triggerEvents[i];
                trace.on(e.onTriggerEnterEvent, std::to_string(i) + ".enter");
                trace.on(e.onTriggerStayEvent, std::to_string(i) + ".stay");
                trace.on(e.onTriggerExitEvent, std::to_string(i) + ".exit");
            }
            trace.on(zone->OnCompleteCount, "complete");
            auto visitor = [&](const char* name, const char* tag) {
                auto* o = s.createObject(name);
                o->setTag(tag);
                // Parked 50 units below the zone, so physics reports no contact unless a test
                // moves the visitor up.
                o->transform().setPosition(Vec3(0, -50, 0));
                return o->addComponent<SphereCollider>();
            };
            player = visitor("Player", "Player");
            tool = visitor("Tool", "Tool");
            plain = visitor("Plain", "Untagged");
        });
        frames(1);  // contacts reach started behaviours only
    }
    // One complete pass through the zone without a physics step; whatever the three contacts cause
    // has happened by the time it returns.
    void visit(Collider* c) {
        zone->deliverContact(Contact::TriggerEnter, c, nullptr);
        zone->deliverContact(Contact::TriggerStay, c, nullptr);
        zone->deliverContact(Contact::TriggerExit, c, nullptr);
    }
};

TEST_F(Zones, ADefaultEntryCompletesOnTheFirstPlayerAndThenStaysSilent) {
    boot({{"Player", 1}});
    clearLog();
    visit(player);
    // The system log holds trace items and log messages in one sequence, which fixes the order at
    // the limit: the enter event, the limit message, then completion. The stay and exit of the
    // same visit are missing because the enter already used up the single allowed trigger.
    EXPECT_EQ(blocks_test::systemLog(), (Strings{"0.enter", kTriggerLimit + "Player", "complete"}));
    visit(player);
    EXPECT_EQ(trace.items, (Strings{"0.enter", "complete"}));
    EXPECT_EQ(zone->triggerEvents[0].currentTriggerCount, 1);
}

TEST_F(Zones, ALimitOfThreeCountsEntersOnlyAndGoesQuietWhenUsedUp) {
    boot({{"Player", 3}});
    visit(player);
    visit(player);
    // The third enter brings the count from 2 to 3 and completes the entry, so the stay and exit
    // that follow it are silent. If stays or exits counted too, the limit would already be reached
    // during the first visit.
    zone->deliverContact(Contact::TriggerEnter, player, nullptr);
    zone->deliverContact(Contact::TriggerStay, player, nullptr);
    zone->deliverContact(Contact::TriggerExit, player, nullptr);
    EXPECT_EQ(trace.items, (Strings{"0.enter", "0.stay", "0.exit", "0.enter", "0.stay", "0.exit", "0.enter", "complete"}));
    EXPECT_EQ(countLog(kTriggerLimit + "Player"), 1);
}

TEST_F(Zones, TagRulesUnlimitedAndNegativeLimits) {
    // Entry 0: unlimited Tool; 1: any collider, unlimited; 2: negative limit, used up from the start.
    boot({{"Tool", 0}, {"", 0}, {"", -1}});
    visit(plain);
    visit(tool);
    // The plain visitor matches entry 1 alone. The tool matches entries 0 and 1, and each contact
    // walks the entries in order before the next contact comes, hence 0.enter, 1.enter and only
    // then 0.stay.
    EXPECT_EQ(trace.items, (Strings{"1.enter", "1.stay", "1.exit", "0.enter", "1.enter", "0.stay", "1.stay", "0.exit",
                                    "1.exit"}));
    // An entry without a limit is not counted at all, so its count is still 0 after a full visit.
    EXPECT_EQ(zone->triggerEvents[0].currentTriggerCount, 0);
    EXPECT_EQ(countLogContaining(kTriggerLimit), 0);
}

TEST_F(Zones, TwoEntriesUsedUpByOneContactCompleteTwiceAndResetOnDisableWhenAsked) {
    boot({{"Player", 1}, {"", 1}});
    visit(player);
    // Completion is raised per entry, not per contact: one enter takes both entries from 0 to
    // their limit of 1.
    EXPECT_EQ(trace.count("complete"), 2);
    zone->sceneObject().setActive(false);
    zone->sceneObject().setActive(true);
    visit(player);
    EXPECT_EQ(trace.count("complete"), 2);  // without the reset the entries stay used up

    // With the flag set, disabling puts the counts back to 0. The tool then matches only entry 1,
    // which adds one more enter and one more completion to the four items from the first visit.
    zone->resetTriggerCountOndisable = true;
    zone->setEnabled(false);
    zone->setEnabled(true);
    visit(tool);
    EXPECT_EQ(trace.items, (Strings{"0.enter", "complete", "1.enter", "complete", "1.enter",
                                    "complete"}));
}

// The count has to go up before the enter event is raised and be compared with the limit after it.
// Entry 0 goes 0 to 1, its listener disables the zone and resets it to 0, and the comparison then
// finds 0 of 1. Counting after the event would leave 1 here.
TEST_F(Zones, AListenerThatDisablesTheZoneMidWalkLeavesTheCountsReset) {
    boot({{"Player", 1}, {"Player", 1}});
    zone->resetTriggerCountOndisable = true;
    zone->triggerEvents[0].onTriggerEnterEvent.addListener([this] { zone->setEnabled(false); });
    // The stay and exit of this visit add nothing even though entry 0 has its trigger back, since
    // the zone is disabled by then.
    visit(player);
    // Entry 0 was reset by its own listener, so it reports no limit; entry 1 still runs.
    EXPECT_EQ(trace.items, (Strings{"0.enter", "1.enter", "complete"}));
    EXPECT_EQ(zone->triggerEvents[0].currentTriggerCount, 0);
}

TEST_F(Zones, PhysicsContactsReachTheTriggerController) {
    boot({{"Player", 2}});
    auto* body = player->sceneObject().addComponent<RigidBody>();
    // Kinematic, so gravity does not carry the player off and only the test moves it.
    body->isKinematic = true;
    // Each round is one enter, some stays and one exit. Round one leaves the count at 1 of 2; the
    // enter of round two reaches 2, so its stays and exit go unreported.
    for (int i = 0; i < 2; ++i) {
        player->transform().setPosition(Vec3(0.0f));
        runFor(0.1);
        player->transform().setPosition(Vec3(0, -50, 0));
        runFor(0.1);
    }
    EXPECT_EQ(trace.count("0.enter"), 2);
    EXPECT_GT(trace.count("0.stay"), 0);
    EXPECT_EQ(trace.count("0.exit"), 1);  // the second exit comes after the limit
    EXPECT_EQ(trace.count("complete"), 1);
}

TEST_F(Zones, TheCollisionControllerReadsTheOtherCollidersTagAndLogsItsOwnLimit) {
    MultiCollisionEventController* wall = nullptr;
    SceneObject* ball = nullptr;
    startWith([&](Scene& s) {
        auto* w = s.createObject("Wall");
        w->addComponent<BoxCollider>();
        wall = w->addComponent<MultiCollisionEventController>();
        CollisionEvent e;
        e.maxTriggers = 1;
        wall->collisionEvents.push_back(e);
        trace.on(wall->collisionEvents[0].onCollisionEnterEvent, "enter");
        trace.on(wall->collisionEvents[0].onCollisionExitEvent, "exit");
        trace.on(wall->OnCompleteCount, "complete");
        ball = s.createObject("Ball");
        ball->transform().setPosition(Vec3(0, -50, 0));
        ball->addComponent<RigidBody>()->isKinematic = true;
        // The body sits on Ball, but the collider and the Player tag sit on its child. Ball gets
        // no tag here, so a controller that looked at the body's object would not find "Player".
        auto* part = s.createObject("Hand", ball);
        part->setTag("Player");
        part->addComponent<SphereCollider>();
    });
    ball->transform().setPosition(Vec3(0.0f));
    runFor(0.1);
    ball->transform().setPosition(Vec3(0, -50, 0));
    runFor(0.1);
    // The limit is 1, so moving the ball away again raises no exit event.
    EXPECT_EQ(trace.items, (Strings{"enter", "complete"}));
    EXPECT_LOG(std::string(MultiCollisionEventController::kLimitMessage) + "Player");
}

// Sets up a trigger button that is re-armed by the tag Hand, with two visitors: a hand that
// carries the tag and an elbow that does not. The animator is optional so the press can be tested
// without one.
class TouchButton : public support::EngineTest {
protected:
    Trace trace;
    TriggerEvents* button = nullptr;
    Animator* animator = nullptr;
    Collider* hand = nullptr;
    Collider* elbow = nullptr;

    void boot(bool withAnimator) {
        rt().declareTag("Hand");
        startWith([&](Scene& s) {
            auto* b = s.createObject("Button");
            b->addComponent<BoxCollider>()->isTrigger = true;
            button = b->addComponent<TriggerEvents>();
            button->compatibleTag = "Hand";
            button->triggerStay = true;
            if (withAnimator) {
                animator = b->addComponent<Animator>();
                auto ctrl = std::make_shared<AnimatorController>();
                auto& layer = ctrl->addLayer("Base Layer");
                layer.addState("Idle", 1.0f);
                layer.addState("Clic", 0.5f);
                animator->controller = ctrl;
                button->animator = Ref<Animator>(animator);
            }
            trace.on(button->onTriggerEnter, "press");
            trace.on(button->onTriggerstay, "stay");
            trace.on(button->onTriggerExit, "exit");
            auto* h = s.createObject("Hand");
            h->setTag("Hand");
            hand = h->addComponent<SphereCollider>();
            elbow = s.createObject("Elbow")->addComponent<SphereCollider>();
        });
        frames(1);
    }
};

// Pressing and re-arming follow different rules: an enter from either collider presses, while only
// a collider with the compatible tag gets its stay and exit reported and clears `touched`.
TEST_F(TouchButton, AnyColliderPressesOnlyTheCompatibleTagRearms) {
    boot(true);
    clearLog();
    button->deliverContact(Contact::TriggerEnter, elbow, nullptr);
    EXPECT_TRUE(button->touched);
    EXPECT_TRUE(animator->currentStateInfo(0).isName("Clic"));
    button->deliverContact(Contact::TriggerEnter, hand, nullptr);  // pressed already: nothing
    // The elbow made the press but lacks the tag, so its stay and exit are dropped and the button
    // remains pressed.
    button->deliverContact(Contact::TriggerStay, elbow, nullptr);
    button->deliverContact(Contact::TriggerExit, elbow, nullptr);
    EXPECT_TRUE(button->touched);
    button->deliverContact(Contact::TriggerStay, hand, nullptr);
    button->deliverContact(Contact::TriggerExit, hand, nullptr);
    EXPECT_FALSE(button->touched);
    // The same press and re-arm made by direct calls. ActiveButton logs its own message, whereas
    // the hand's exit above re-armed without one.
    button->ClicButton();
    button->ActiveButton();
    EXPECT_EQ(blocks_test::systemLog(), (Strings{"press", "toco el objeto", "stay", "exit", "press", "toco el objeto",
                                                 "Touched se restableció, listo para tocar de nuevo"}));
}

TEST_F(TouchButton, WithoutAnAnimatorThePressStillCountsAndTheGapIsReported) {
    boot(false);
    button->compatibleTag = "";  // matches no collider: only ActiveButton re-arms
    button->ClicButton();
    button->deliverContact(Contact::TriggerExit, elbow, nullptr);
    EXPECT_TRUE(button->touched);
    EXPECT_EQ(trace.items, (Strings{"press"}));
    EXPECT_LOG("toco el objeto");
    // One press gives one error, and the missing animator does not undo the press.
    EXPECT_EQ(logTexts(log::Level::Error).size(), 1u);
}

// ClicButton raises the event that calls ClicButton again. The button must count as pressed before
// it raises the event, so that the nested call returns at once; otherwise the two would call each
// other without end.
TEST_F(TouchButton, APressRaisedFromItsOwnListenersIsTheSamePress) {
    boot(true);
    button->onTriggerEnter.bind(button, "ClicButton");
    button->ClicButton();
    EXPECT_EQ(trace.count("press"), 1);
    EXPECT_EQ(countLog("toco el objeto"), 1);
}

}  // namespace
