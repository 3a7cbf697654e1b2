/*
 * Moves hand colliders onto a bubble button and checks what one contact sets off: a sound, the
 * blow event, a grey picture and a visible effect. The fixture builds the button with its child
 * objects and two hands parked out of reach, and touch brings hands in and away again. The
 * button's touched flag decides whether a contact counts, and the tests cover how it is set,
 * cleared and kept.
 */
#include "engine/audio.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"
#include "showcase.hpp"
#include "showcase/BubbleButton.hpp"

using namespace showcase_test;

namespace {

class BubbleButtonTest : public ShowcaseTest {
protected:
    void SetUp() override {
        startWith([this](Scene& s) {
            SceneObject* obj = s.createObject("Button");
            // The button's collider is a trigger, so the hands can pass into it and are reported
            // without being pushed away.
            obj->addComponent<SphereCollider>()->isTrigger = true;
            button = obj->addComponent<BubbleButton>();
            auto* sound = s.createObject("Pop", obj)->addComponent<AudioSource>();
            // With playOnAwake off, the source's history holds pops only, so its size can be used
            // as the pop count.
            sound->playOnAwake = false;
            sound->setClip(std::make_shared<AudioClip>("pop", 0.3f));
            button->bubblePopSound = sound;
            SceneObject* effect = s.createObject("Effect", obj);
            effect->setActive(false);
            button->effectCorrect = effect;
            button->spriteImage = s.createObject("Picture", obj)->addComponent<SpriteRenderer>();
            button->blow.addListener([this] { ++blows; });
            for (const char* name : {"LeftHand", "RightHand"}) {
                SceneObject* hand = s.createObject(name);
                auto* body = hand->addComponent<RigidBody>();
                // Kinematic bodies without gravity stay where the test puts them, so contacts come
                // only from touch.
                body->isKinematic = true;
                body->useGravity = false;
                hand->addComponent<SphereCollider>()->radius = 0.05f;
                hand->transform().setPosition(Vec3(0.0f, -5.0f, 0.0f));
            }
        });
        frames(1);
    }
    // Moves all the named hands before time advances, so several hands arrive together. The second
    // wait lets the contact end, which makes the next touch a new one.
    void touch(std::initializer_list<const char*> hands) {
        for (const char* h : hands) object(h)->transform().setPosition(Vec3(0.0f));
        runFor(0.1);
        for (const char* h : hands) object(h)->transform().setPosition(Vec3(0.0f, -5.0f, 0.0f));
        runFor(0.1);
    }
    std::size_t pops() { return component<AudioSource>("Button/Pop")->history().size(); }
    Color picture() { return component<SpriteRenderer>("Button/Picture")->color; }
    BubbleButton* button = nullptr;
    int blows = 0;
};

TEST_F(BubbleButtonTest, TheFirstContactPopsOnceEvenWithTwoHands) {
    touch({"LeftHand", "RightHand"});
    EXPECT_EQ(pops(), 1u);
    EXPECT_EQ(blows, 1);
    EXPECT_TRUE(button->touched);
    EXPECT_EQ(picture(), BubbleButton::kGrey);
    EXPECT_TRUE(object("Button/Effect")->activeSelf());
    touch({"LeftHand"});  // disarmed: no sound, no event
    EXPECT_EQ(pops(), 1u);
    EXPECT_EQ(blows, 1);
}

// Two pops need two IsActive calls here: every counted contact disarms the button again.
TEST_F(BubbleButtonTest, NotActiveDisarmsAndIsActiveRearms) {
    button->NotActive();
    EXPECT_EQ(picture(), BubbleButton::kGrey);
    touch({"LeftHand"});
    EXPECT_EQ(pops(), 0u);
    EXPECT_EQ(blows, 0);
    EXPECT_FALSE(object("Button/Effect")->activeSelf());
    button->IsActive();
    EXPECT_EQ(picture(), BubbleButton::kWhite);
    touch({"LeftHand"});
    button->IsActive();
    touch({"RightHand"});
    EXPECT_EQ(pops(), 2u);
    EXPECT_EQ(blows, 2);
}

// The listener re-arms the button while blow is being raised, yet touched is true afterwards and
// the second contact is not counted. Re-arming has to happen after the event is over.
TEST_F(BubbleButtonTest, ReArmingFromInsideBlowDoesNotStay) {
    button->blow.addListener([this] { button->IsActive(); });
    touch({"LeftHand"});
    EXPECT_TRUE(button->touched);
    touch({"LeftHand"});
    EXPECT_EQ(blows, 1);
}

TEST_F(BubbleButtonTest, WithoutSoundPictureOrEffectItStillPops) {
    button->bubblePopSound = {};
    button->spriteImage = {};
    button->effectCorrect = {};
    touch({"LeftHand"});
    EXPECT_EQ(blows, 1);
    EXPECT_TRUE(button->touched);
    // One debug line for each of the three cleared references.
    EXPECT_EQ(countLogContaining("BubbleButton: no", log::Level::Debug), 3);
}

}  // namespace
