/*
 * Drives the coaster's game flow and its display panels through a small scene and checks what a
 * player would see: cart speed and clip time, score texts, active panels and the number of cue
 * plays. FlowTest::build() makes the scene and fills the shared pointers, so each test calls it
 * before touching them. Tests then move time on with frames(), and exact frame counts decide which
 * side of a timed event a check falls on. BubbleWitness records the order of steps inside a single
 * call, which checks made after the call could not tell apart.
 */
#include "coaster/CoasterManager.hpp"

#include <memory>
#include <string>
#include <vector>

#include "coaster_support.hpp"
#include "fixture.hpp"

namespace {

using engine::Ref;
using engine::SceneObject;

constexpr double kFrame = 1.0 / 64.0;
// At 64 frames a second 6.8 s is 435.2 frames, so the hide is due at frame 436 and has not
// happened at frame 435. Tests subtract the frames already spent and one more to stop just before
// it.
constexpr int kPanelFrames = 436;  // the first frame at least 6.8 s after the call

// Notes what the flow has done so far each time a bubble object is switched on.
class BubbleWitness : public engine::Behaviour {
    ENGINE_COMPONENT(BubbleWitness, engine::Behaviour)
public:
    Ref<engine::Text> label;
    Ref<SceneObject> panel1;
    std::vector<std::string> seen;

protected:
    void onEnabled() override {
        // Read at the moment of switching on, so the text shows whether the score was already
        // reset and whether panel 1 was already up.
        seen.push_back("score " + label->text + (panel1->activeSelf() ? ", panel 1 shown" : ", panel 1 hidden"));
    }
};
void BubbleWitness::describe(engine::TypeBuilder<BubbleWitness>&) {}

class FlowTest : public support::EngineTest {
protected:
    CoasterManager* flow = nullptr;
    DisplayCarManager* display = nullptr;
    CoasterControllerOrvask* ride = nullptr;
    engine::Animator* animator = nullptr;
    engine::AudioSource* cue = nullptr;
    std::vector<SceneObject*> panels, messages;
    std::vector<engine::Text*> labels;
    SceneObject* bubble = nullptr;
    SceneObject* firstCart = nullptr;

    // Wires a ride with one cart, a display with three panels and three messages, two score labels
    // and one bubble. The valid panel and message indexes are therefore 0 to 2.
    void build() {
        startWith([&](engine::Scene& s) {
            auto clip = coastertest::trackClip();
            SceneObject* rideObj = s.createObject("Ride");
            ride = rideObj->addComponent<CoasterControllerOrvask>();
            // The 5.0f is the clip time the cart is expected to return to when the ride is
            // rewound.
            firstCart = coastertest::cart(s, "Cart", nullptr, clip, true, 5.0f);
            ride->firstTrain = {Ref<SceneObject>(firstCart)};
            SceneObject* tmplTrain = s.createObject("TemplateTrain");
            ride->trainTemplate = std::vector<Ref<SceneObject>>{coastertest::cart(s, "T0", tmplTrain, clip)};
            tmplTrain->setActive(false);

            SceneObject* displayObj = s.createObject("Display");
            display = displayObj->addComponent<DisplayCarManager>();
            animator = displayObj->addComponent<engine::Animator>();
            auto ctrl = std::make_shared<engine::AnimatorController>();
            ctrl->addLayer("Base Layer").addState("Idle");
            ctrl->addBool("ShowPanel");
            animator->controller = ctrl;
            display->animator = animator;
            cue = displayObj->addComponent<engine::AudioSource>();
            // Keeps the cue's history to plays the display asks for; a play on awake would shift
            // the counts the tests compare.
            cue->playOnAwake = false;
            cue->setClip(std::make_shared<engine::AudioClip>("ding", 0.5f));
            display->audioSource = cue;
            for (int i = 0; i < 3; ++i) {
                panels.push_back(s.createObject("Panel" + std::to_string(i), displayObj));
                display->listOfPanels.emplace_back(panels.back());
                messages.push_back(s.createObject("Message" + std::to_string(i), displayObj));
                display->listOfMenssage.emplace_back(messages.back());
            }

            flow = s.createObject("Flow")->addComponent<CoasterManager>();
            flow->coasterController = ride;
            flow->displayCarManager = display;
            for (int i = 0; i < 2; ++i) {
                labels.push_back(s.createObject("Score" + std::to_string(i))->addComponent<engine::Text>());
                flow->scoreTexts.emplace_back(labels.back());
            }
            bubble = s.createObject("Bubble");
            auto* witness = bubble->addComponent<BubbleWitness>();
            witness->label = labels[0];
            witness->panel1 = panels[1];
            // The bubble has to begin switched off, because the witness only notes a change from
            // off to on.
            bubble->setActive(false);
            flow->listOfBubbles = {Ref<SceneObject>(bubble)};
        });
    }
    bool shown() const { return animator->getBool("ShowPanel"); }
    std::vector<bool> panelsShown() const {
        std::vector<bool> out;
        for (SceneObject* p : panels) out.push_back(p->activeSelf());
        return out;
    }
    float cartSpeed() const { return firstCart->getComponent<engine::ClipAnimation>()->state("Track")->speed; }
    float cartTime() const { return coastertest::clipTime(*firstCart->getComponent<engine::ClipAnimation>()); }
    // Builds the expected panel list with just panel i active, for example {false, true, false}
    // for 1. at() throws on an index outside the list.
    std::vector<bool> only(int i) const {
        std::vector<bool> v(panels.size(), false);
        v.at(static_cast<std::size_t>(i)) = true;
        return v;
    }
};

// ---- ride flow -----------------------------------------------------------------------------------------

TEST_F(FlowTest, TheRideRunsHalfASecondFromStartThenStandsUntilStartGame) {
    build();
    frames(1);
    EXPECT_EQ(labels[0]->text, "0");
    EXPECT_EQ(labels[1]->text, "0");
    EXPECT_TRUE(shown()) << "the display is shown from start";
    // The ride starts at frame 1 and 0.5 s is 32 frames, so it still moves at frame 32 and stands
    // at frame 33.
    frames(31);  // 0.5 s after the start at the first frame, less one frame
    EXPECT_FLOAT_EQ(cartSpeed(), 1.0f);
    frames(1);
    EXPECT_FLOAT_EQ(cartSpeed(), 0.0f);
    const float standing = cartTime();
    frames(64);
    EXPECT_FLOAT_EQ(cartTime(), standing);

    flow->StartGame();
    EXPECT_LOG("Game Started");
    EXPECT_EQ(findLog("Game Started")->level, engine::log::Level::Info);
    EXPECT_FLOAT_EQ(cartSpeed(), 1.0f);
    EXPECT_EQ(panelsShown(), only(0));
    // One play in total: showing the display at start made no sound, StartGame's panel did.
    EXPECT_EQ(cue->history().size(), 1u);
    frames(1);
    EXPECT_FLOAT_EQ(cartTime(), standing + static_cast<float>(kFrame));
}

TEST_F(FlowTest, ScoresAreShownWithoutDecimalsRoundedHalfAwayFromZero) {
    struct Case {
        std::vector<float> adds;
        float stored;
        std::string shown;
    };
    // The two additions of 2.5 give 5, not 6, so rounding touches the text and never the stored
    // sum. 2.5 and 0.5 separate this rounding from half-to-even, which would give 2 and 0. -0.4
    // must read "0" without a minus sign.
    const Case cases[] = {{{2.5f, 2.5f}, 5.0f, "5"}, {{0.4f}, 0.4f, "0"},    {{2.5f}, 2.5f, "3"},
                          {{-0.4f}, -0.4f, "0"},     {{0.5f}, 0.5f, "1"},    {{-1.5f}, -1.5f, "-2"}};
    build();
    frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        flow->ResetScore();
        EXPECT_EQ(labels[1]->text, "0");
        for (float a : c.adds) flow->AddScore(a);
        EXPECT_FLOAT_EQ(flow->currentScore, c.stored);
        EXPECT_EQ(labels[0]->text, c.shown);
        EXPECT_EQ(labels[1]->text, c.shown);
    }
}

TEST_F(FlowTest, ReseGameResetsScoreBubblesPanelAndRideInThatOrder) {
    build();
    // 40 frames pass the stop at frame 33, so the later movement comes from StartGame.
    frames(40);
    flow->StartGame();
    flow->AddScore(7.0f);
    frames(100);
    ride->FastForward(10.0f, false);
    const std::size_t plays = cue->history().size();

    flow->ReseGame();
    // "score 0" proves the score of 7 was cleared before the bubble came on, and "panel 1 hidden"
    // proves the panel was changed afterwards. A single entry means the bubble was switched on
    // once.
    EXPECT_EQ(bubble->getComponent<BubbleWitness>()->seen, std::vector<std::string>{"score 0, panel 1 hidden"});
    EXPECT_TRUE(bubble->activeSelf());
    EXPECT_EQ(panelsShown(), only(1));
    EXPECT_TRUE(shown());
    EXPECT_EQ(cue->history().size(), plays + 1);
    EXPECT_FLOAT_EQ(cartTime(), 5.0f) << "rewound";
    EXPECT_FLOAT_EQ(cartSpeed(), 0.0f) << "left standing";
    frames(1);
    EXPECT_FLOAT_EQ(cartTime(), 5.0f);

    // StartGame's panel is still counting: it hides the display and puts panel 0 back.
    frames(kPanelFrames - 101 - 1);
    // 100 frames before the reset, one after it and these 334 make 435 since StartGame, one short
    // of its hide.
    EXPECT_EQ(panelsShown(), only(1));
    frames(1);
    EXPECT_FALSE(shown());
    EXPECT_EQ(panelsShown(), only(0));

    flow->StartGame();
    EXPECT_FLOAT_EQ(cartSpeed(), 1.0f);
    EXPECT_EQ(countLog("Game Started"), 2);
}

TEST_F(FlowTest, SetSpeedAndActivateBubblesPassThrough) {
    build();
    frames(40);
    // The ride is standing by now, so a speed of 1.5 can only come from this call.
    flow->SetSpeed(1.5f);
    EXPECT_FLOAT_EQ(cartSpeed(), 1.5f);
    flow->ActivateBubbles(true);
    EXPECT_TRUE(bubble->activeSelf());
    flow->ActivateBubbles(false);
    EXPECT_FALSE(bubble->activeSelf());
}

// ---- display -------------------------------------------------------------------------------------------

TEST_F(FlowTest, EveryShownPanelHasItsOwnHideThatIsNeverCancelled) {
    build();
    frames(1);
    display->ShowPanel(1);
    frames(192);  // 3 s
    display->ShowPanel(2);
    EXPECT_EQ(panelsShown(), only(2));
    // 192 + 243 = 435 frames after the first call, the last frame before its hide.
    frames(kPanelFrames - 192 - 1);
    EXPECT_EQ(panelsShown(), only(2));
    EXPECT_TRUE(shown());
    frames(1);  // 3.8 s after the second call: the first hide
    EXPECT_FALSE(shown());
    EXPECT_EQ(panelsShown(), only(0));
    display->ShowPanelNotClose(2);
    // The second ShowPanel was made at frame 192, so its hide falls at 192 + 436 = 628. The first
    // hide was at 436, which leaves 192 frames, here split into 191 and 1. That pending hide also
    // closes the panel opened by ShowPanelNotClose.
    frames(191);
    EXPECT_TRUE(shown());
    EXPECT_EQ(panelsShown(), only(2));
    frames(1);  // the second hide, 3 s later
    EXPECT_FALSE(shown());
    EXPECT_EQ(panelsShown(), only(0));
    // Three show calls, three plays; the hides are silent.
    EXPECT_EQ(cue->history().size(), 3u);
}

TEST_F(FlowTest, ShowPanelNotCloseHasNoHideOfItsOwn) {
    build();
    frames(1);
    display->ShowPanelNotClose(2);
    // More than four times the 436 frames after which a ShowPanel would have been hidden.
    frames(2000);
    EXPECT_TRUE(shown());
    EXPECT_EQ(panelsShown(), only(2));
}

TEST_F(FlowTest, IndexesOutsideTheListsAreReportedAndChangeNothing) {
    build();
    frames(1);
    display->ShowPanelNotClose(1);
    display->ShowMessage(2);
    // With panel 1 active, message 2 active and the flag off, a bad index that changed any of them
    // would be noticed below.
    display->HidePanel();
    EXPECT_EQ(panelsShown(), only(1)) << "HidePanel leaves the panels";
    const std::size_t plays = cue->history().size();
    clearLog();
    // -1 and 3 lie just outside the valid range on either side. Each of the six calls must log its
    // own error, in call order.
    for (int bad : {-1, 3}) {
        display->ShowPanel(bad);
        display->ShowPanelNotClose(bad);
        display->ShowMessage(bad);
    }
    EXPECT_EQ(logTexts(engine::log::Level::Error),
              (std::vector<std::string>{"Panel index out of range: -1", "Panel index out of range: -1",
                                        "Message index out of range: -1", "Panel index out of range: 3",
                                        "Panel index out of range: 3", "Message index out of range: 3"}));
    EXPECT_EQ(panelsShown(), only(1));
    EXPECT_FALSE(shown());
    EXPECT_EQ(cue->history().size(), plays);
    EXPECT_TRUE(messages[2]->activeSelf());
    frames(kPanelFrames);
    // A hide would have put panel 0 back, even though the flag was already off.
    EXPECT_EQ(panelsShown(), only(1)) << "no hide was started";
}

TEST_F(FlowTest, ShowMessageShowsOneMessageAndLeavesPanelsAndFlag) {
    build();
    frames(1);
    display->ShowPanelNotClose(1);
    display->HidePanel();
    display->ShowMessage(1);
    EXPECT_FALSE(messages[0]->activeSelf());
    EXPECT_TRUE(messages[1]->activeSelf());
    EXPECT_FALSE(messages[2]->activeSelf());
    display->ShowMessage(0);
    EXPECT_TRUE(messages[0]->activeSelf());
    EXPECT_FALSE(messages[1]->activeSelf());
    EXPECT_EQ(panelsShown(), only(1));
    EXPECT_FALSE(shown());
    // The single play belongs to ShowPanelNotClose; neither HidePanel nor ShowMessage sounds the
    // cue.
    EXPECT_EQ(cue->history().size(), 1u);
}

TEST_F(FlowTest, AHideWithAnEmptyPanelListIsSkippedQuietly) {
    build();
    frames(1);
    display->ShowPanel(0);
    // Emptied while the hide is pending: the hide must still turn the flag off, and it reports the
    // absent panel 0 at debug level instead of failing.
    display->listOfPanels.clear();
    frames(kPanelFrames);
    EXPECT_FALSE(shown());
    EXPECT_EQ(countLog("DisplayCarManager: no resting panel to show", engine::log::Level::Debug), 1);
}

}  // namespace
