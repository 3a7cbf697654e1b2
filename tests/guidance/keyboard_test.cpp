/*
 * Drives a row of buttons from one key by queueing Space presses, and checks clicks, selection,
 * repeats while held and movement of the current index. The fixture builds an event system and
 * three buttons, and each button carries a counter bound to its click event, so results are read
 * from the counters and not from the controller. A queued key change needs at least one frame
 * before its effect can be checked. A separate test at the end pins the registered names and the
 * default values, those of the arrow components included.
 */
#include "guidance/MultiButtonController.hpp"

#include "guidance/ArrowLookAtScreen.hpp"

#include <limits>
#include <string>
#include <vector>

#include "engine/input.hpp"
#include "engine/reflection.hpp"
#include "engine/ui.hpp"
#include "fixture.hpp"
#include "registry_table.hpp"

namespace {

using engine::KeyCode;
using engine::SceneObject;

// Counts clicks and pointer-enters of one button object.
class Clicks : public engine::Behaviour, public engine::PointerEnterHandler {
    ENGINE_COMPONENT(Clicks, engine::Behaviour)
public:
    int clicks = 0;
    int enters = 0;
    void Clicked() { ++clicks; }
    void onPointerEnter(const engine::PointerEventData&) override { ++enters; }
};
// The click binding in build looks the handler up by this string, so both spellings have to agree.
void Clicks::describe(engine::TypeBuilder<Clicks>& b) { b.op("Clicked", &Clicks::Clicked); }

class KeyboardTest : public support::EngineTest {
protected:
    MultiButtonController* controller = nullptr;
    std::vector<engine::Button*> buttons;
    std::vector<Clicks*> counters;
    engine::EventSystem* es = nullptr;

    // Two designer buttons, then the controller's own, which start appends third.
    void build(bool oneTouch = false) {
        startWith([&, oneTouch](engine::Scene& s) {
            es = s.createObject("EventSystem")->addComponent<engine::EventSystem>();
            auto button = [&](SceneObject* o) {
                auto* b = o->addComponent<engine::Button>();
                auto* c = o->addComponent<Clicks>();
                b->onClick.bind(c, "Clicked");
                buttons.push_back(b);
                counters.push_back(c);
                return b;
            };
            engine::Button* a = button(s.createObject("A"));
            engine::Button* b = button(s.createObject("B"));
            SceneObject* own = s.createObject("Keys");
            controller = own->addComponent<MultiButtonController>();
            controller->buttons = {a, b};
            controller->oneTouch = oneTouch;
            // Comes last so that this button gets index 2 in buttons and counters, the place it
            // also takes in the controller's list. The tests use one number for all three.
            button(own);
        });
        // Start has to run before a test touches the list, because until then the controller holds
        // only A and B.
        frames(1);
    }
    void key(bool down) { rt().service<engine::Input>().queueKey(KeyCode::Space, down); }
};

TEST_F(KeyboardTest, AShortPressSelectsAndClicksOnce) {
    build();
    key(true);
    frames(1);
    key(false);
    frames(5);
    EXPECT_EQ(es->selectedObject(), &buttons.at(0)->sceneObject());
    EXPECT_EQ(counters.at(0)->enters, 1);
    EXPECT_EQ(counters.at(0)->clicks, 1);
    EXPECT_EQ(counters.at(1)->clicks, 0);
}

TEST_F(KeyboardTest, AHeldKeyRepeatsTheClickEveryFrameAfterTheHoldTime) {
    build();
    key(true);
    frames(160);  // 2.5 s
    key(false);
    frames(3);
    // The press, then every frame from the 64th held frame (1 s) through the 160th.
    EXPECT_EQ(counters.at(0)->clicks, 1 + (160 - 64 + 1));
    // A repeat clicks without entering again, so the count stays at one through all 97 repeats.
    EXPECT_EQ(counters.at(0)->enters, 1);
    key(true);
    frames(1);
    key(false);
    frames(1);
    EXPECT_EQ(counters.at(0)->clicks, 1 + 97 + 1);  // the hold time started again
}

TEST_F(KeyboardTest, OneTouchClicksOnceAndNeverRepeats) {
    build(true);
    key(true);
    // 160 frames are 2.5 s, well past the one second after which the default mode repeats.
    frames(160);
    key(false);
    frames(1);
    EXPECT_EQ(counters.at(0)->clicks, 1);
}

TEST_F(KeyboardTest, AButtonThatIsNotInteractableCountsNothing) {
    build();
    buttons.at(0)->interactable = false;
    key(true);
    // Longer than the 64 frames of the hold time. Had these frames been counted, the button would
    // click as soon as it is interactable again.
    frames(100);
    buttons.at(0)->interactable = true;
    frames(1);  // held but not down: no press, and the hold counts from here
    EXPECT_EQ(counters.at(0)->clicks, 0);
    EXPECT_EQ(es->selectedObject(), nullptr);
    // With the frame above this makes 64 held frames, or 1 s, so the first repeat falls on the
    // last of them. It is the only click, since the press itself was never counted.
    frames(63);
    EXPECT_EQ(counters.at(0)->clicks, 1);
}

TEST_F(KeyboardTest, TheCurrentButtonMovesWrapsAndStaysInRange) {
    build();
    struct Step {
        const char* op;
        int arg;
        int index;
    };
    // Each row starts from the index the row before left, so their order matters. With three
    // buttons next goes 0, 1, 2 and back to 0, while 3 and -1 lie outside 0 to 2 and leave the
    // index at 2.
    for (Step s : {Step{"next", 0, 1}, Step{"next", 0, 2}, Step{"next", 0, 0}, Step{"set", 2, 2}, Step{"set", 3, 2},
                   Step{"set", -1, 2}, Step{"set", 1, 1}}) {
        if (std::string(s.op) == "next") controller->NextButton();
        else controller->SetButtonIndex(s.arg);
        EXPECT_EQ(controller->buttonIndex(), s.index) << s.op << " " << s.arg;
    }
    key(true);
    frames(1);
    key(false);
    frames(1);
    EXPECT_EQ(counters.at(1)->clicks, 1);
    // The list shrinks under the index: the key does nothing, and nothing breaks.
    controller->SetButtonIndex(2);
    // Only index 0 remains valid, while the current index stays at 2.
    controller->buttons.resize(1);
    key(true);
    // 80 frames cover both the press and the repeats that would begin at frame 64.
    frames(80);
    key(false);
    frames(1);
    // B is left out of the sum because it was clicked once earlier in this test.
    EXPECT_EQ(counters.at(0)->clicks + counters.at(2)->clicks, 0);
    controller->buttons.clear();
    // With no buttons there is no count to wrap by, so the index simply goes from 2 to 3.
    controller->NextButton();
    EXPECT_EQ(controller->buttonIndex(), 3);
}

TEST_F(KeyboardTest, NextButtonFromTheLargestIntStaysDefined) {
    build();
    // SetButtonIndex refuses values beyond the list, so the private field is written through its
    // registered name.
    const auto index = engine::FieldHandle<int>::nonPublic(MultiButtonController::staticType(), "currentButtonIndex");
    ASSERT_TRUE(index.set(*controller, std::numeric_limits<int>::max()));
    controller->NextButton();  // 2^31 modulo the three buttons
    // 2147483648 is 3 * 715827882 + 2, hence index 2.
    EXPECT_EQ(controller->buttonIndex(), 2);
    controller->buttons.clear();
    ASSERT_TRUE(index.set(*controller, std::numeric_limits<int>::max()));
    // Nothing to wrap by, and one more would overflow an int, so the index has to stay where it
    // is.
    controller->NextButton();
    EXPECT_EQ(controller->buttonIndex(), std::numeric_limits<int>::max());
}

// Scene data and bindings reach these components by name: fields in declaration order
// ("+" public, "-" private) and the operations.
TEST(GuidanceAidsRegistry, FieldsAndOperationsKeepTheirNamesOrderAndAccess) {
    const std::vector<support::Registered> table = {
        {ArrowLookAtScreen::staticType(),
         {"+target", "+arrow", "+cam", "+objRenderer", "+minAlpha", "+maxAlpha"},
         {"SetTarget"}},
        {SetTargetArrowLookAt::staticType(), {}, {"SetTarget"}},
        {MultiButtonController::staticType(),
         {"+buttons", "+triggerKey", "+holdTimeRequired", "+oneTouch", "-currentButtonIndex", "-keyHoldTime",
          "-isButtonSelected"},
         {"NextButton", "SetButtonIndex"}},
    };
    for (const support::Registered& r : table) {
        EXPECT_EQ(support::fieldsOf(r.type), r.fields) << r.type.name;
        EXPECT_EQ(support::operationsOf(r.type), r.operations) << r.type.name;
    }
    // These two instances belong to no scene, so they show the plain initial values, before scene
    // data or start could change them.
    const MultiButtonController keys;
    EXPECT_EQ(keys.triggerKey, KeyCode::Space);
    EXPECT_FLOAT_EQ(keys.holdTimeRequired, 1.0f);
    EXPECT_FALSE(keys.oneTouch);
    const ArrowLookAtScreen arrow;
    EXPECT_FLOAT_EQ(arrow.minAlpha, 0.0f);
    EXPECT_FLOAT_EQ(arrow.maxAlpha, 1.0f);
}

}  // namespace
