/*
 * Checks what the timer and score displays write into their labels and fill image, and how a
 * clock's notifications are passed on to designer event lists. Scenes are built in code, the clock
 * or score keeper is driven directly, and the resulting text, fill amount or recorded notes are
 * compared. Several tests switch components off and on and count listeners, since a display must
 * listen exactly once while enabled and not at all while disabled. A final table pins the
 * registered field names, order and access.
 */
#include <string>
#include <vector>

#include "engine/ui.hpp"
#include "fixture.hpp"
#include "registry_table.hpp"
#include "timerscore/BaseTimerDrawer.hpp"
#include "timerscore/GameTimerAndScoreUI.hpp"
#include "timerscore/ScoreManager.hpp"
#include "timerscore/Timer.hpp"
#include "timerscore/TimerEventLists.hpp"

namespace {

using engine::SceneObject;
using Lumora::Examples::TimerFillUI;
using Lumora::TimerScore::GameTimerAndScoreUI;
using Lumora::TimerScore::ScoreManager;
using Lumora::TimerScore::Timer;
using Lumora::TimerScore::TimerEventLists;
using Lumora::TimerScore::TimerType;

// Notes which designer list was raised.
class ListRecorder : public engine::Behaviour {
    ENGINE_COMPONENT(ListRecorder, engine::Behaviour)
public:
    std::vector<std::string> heard;
    void Note(std::string what) { heard.push_back(std::move(what)); }
};
// Registering the method under its name is what lets the event lists below bind to "Note" with a
// string argument.
void ListRecorder::describe(engine::TypeBuilder<ListRecorder>& b) { b.op("Note", &ListRecorder::Note); }

class DisplayTest : public support::EngineTest {};

TEST_F(DisplayTest, FillDrawerShowsACountdownFillingUpAsItRunsOut) {
    Timer* clock = nullptr;
    engine::Text* label = nullptr;
    engine::Image* image = nullptr;
    startWith([&](engine::Scene& s) {
        clock = s.createObject("Clock")->addComponent<Timer>();  // 90 s countdown by default
        SceneObject* ui = s.createObject("ClockUI");
        auto* drawer = ui->addComponent<TimerFillUI>();
        label = s.createObject("Time", ui)->addComponent<engine::Text>();
        image = s.createObject("Fill", ui)->addComponent<engine::Image>();
        drawer->timer = clock;
        drawer->timeText = label;
        drawer->fillImage = image;
    });
    // The clock is not playing yet, so this frame shows the full 90 seconds and an empty fill.
    frames(1);
    EXPECT_EQ(label->text, "01:30:00");
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.0f);
    clock->Play();
    // The fill is the elapsed share: 45 of 90 seconds gives 0.5. At 45 seconds the label also
    // drops the leading minutes part that "01:30:00" had.
    runFor(45.0);
    EXPECT_EQ(label->text, "45:00");
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.5f);
    // 45 + 46 = 91 seconds runs past the end, so the clock has stopped by itself and both label
    // and fill must rest at their end values.
    runFor(46.0);
    EXPECT_FALSE(clock->isPlaying);
    EXPECT_EQ(label->text, "00:00");
    EXPECT_FLOAT_EQ(image->fillAmount(), 1.0f);
}

TEST_F(DisplayTest, DrawersShowTheScoreFormAndSkipWhatIsMissing) {
    Timer* clock = nullptr;
    engine::Text *fillLabel = nullptr, *comboLabel = nullptr, *scoreLabel = nullptr;
    TimerFillUI* lonely = nullptr;
    startWith([&](engine::Scene& s) {
        clock = s.createObject("Clock")->addComponent<Timer>();
        clock->timerType = TimerType::Chronometer;
        clock->timerAsScore = true;
        auto* keeper = s.createObject("Keeper")->addComponent<ScoreManager>();
        auto* drawer = s.createObject("Fill")->addComponent<TimerFillUI>();
        drawer->timer = clock;
        drawer->timeText = fillLabel = s.createObject("FillText")->addComponent<engine::Text>();  // no image
        auto* combo = s.createObject("Combo")->addComponent<GameTimerAndScoreUI>();
        combo->gameTimer = clock;
        combo->scoreManager = keeper;
        combo->timeText = comboLabel = s.createObject("ComboTime")->addComponent<engine::Text>();
        combo->scoreText = scoreLabel = s.createObject("ComboScore")->addComponent<engine::Text>();
        lonely = s.createObject("Lonely")->addComponent<TimerFillUI>();  // no clock: draws nothing
        lonely->timeText = s.createObject("LonelyText")->addComponent<engine::Text>();
    });
    clock->Play();
    runFor(1.5);
    EXPECT_EQ(fillLabel->text, "150");  // 1.5 s × 100
    EXPECT_EQ(comboLabel->text, "150");
    // The maximum is left at its default here, and the label shows the bare score; the next test
    // sets a maximum of 50 and gets the "/ 50" part.
    EXPECT_EQ(scoreLabel->text, "0");
    // A clock does exist in this scene, so the empty label shows that the fill drawer does not
    // pick one up when its own reference is unset.
    EXPECT_EQ(lonely->timeText->text, "");
}

TEST_F(DisplayTest, CombinedDisplayFollowsTheScoreWithOneListener) {
    ScoreManager* keeper = nullptr;
    GameTimerAndScoreUI* ui = nullptr;
    engine::Text* scoreLabel = nullptr;
    startWith([&](engine::Scene& s) {
        SceneObject* game = s.createObject("Game");
        game->addComponent<Timer>();
        keeper = game->addComponent<ScoreManager>();
        keeper->maxScoreAllowed = 50.0f;
        scoreLabel = s.createObject("Score")->addComponent<engine::Text>();
    });
    // Made after both woke: it starts with them.
    SceneObject* uiObj = rt().createObject("UI");
    // Deactivated before the component is added, so the display cannot start listening at once.
    // Its references are nevertheless expected to be filled in already, as the next checks show.
    uiObj->setActive(false);
    ui = uiObj->addComponent<GameTimerAndScoreUI>();
    ui->scoreText = scoreLabel;
    EXPECT_EQ(ui->gameTimer.get(), Timer::instance.get().get());
    EXPECT_EQ(ui->scoreManager.get(), keeper);
    keeper->Add(12.5f);
    EXPECT_EQ(scoreLabel->text, "");  // not listening before it is enabled
    ui->sceneObject().setActive(true);
    // Enabling has to draw the current score straight away: the 12.5 was added earlier, so no
    // change notification will bring it.
    EXPECT_EQ(scoreLabel->text, "12.5 / 50");
    ui->setEnabled(false);
    ui->setEnabled(true);
    // One off and on cycle must leave a single listener; a missed removal would show as 2.
    EXPECT_EQ(keeper->OnChanged.count(), 1u);
    keeper->Add(7.5f);
    EXPECT_EQ(scoreLabel->text, "20 / 50");
    keeper->SetScore(3.0f);
    EXPECT_EQ(scoreLabel->text, "3 / 50");
    frames(2);  // no time label: nothing else is written
    ui->setEnabled(false);
    EXPECT_EQ(keeper->OnChanged.count(), 0u);
    keeper->Add(1.0f);
    // The score is now 4, but the disabled display keeps its last text.
    EXPECT_EQ(scoreLabel->text, "3 / 50");
}

TEST_F(DisplayTest, ClockEventListsRaiseTheFiveNotificationsWhileEnabled) {
    Timer* clock = nullptr;
    TimerEventLists* lists = nullptr;
    ListRecorder* rec = nullptr;
    startWith([&](engine::Scene& s) {
        rec = s.createObject("Recorder")->addComponent<ListRecorder>();
        SceneObject* o = s.createObject("Clock");
        lists = o->addComponent<TimerEventLists>();
        clock = o->getComponent<Timer>();  // added with the lists
        clock->timeInSeconds = 1.0f;
        lists->OnPlayStart.bind(rec, "Note", engine::Arg::of(std::string("play")));
        lists->OnPaused.bind(rec, "Note", engine::Arg::of(std::string("paused")));
        lists->OnReleased.bind(rec, "Note", engine::Arg::of(std::string("released")));
        lists->OnStop.bind(rec, "Note", engine::Arg::of(std::string("stop")));
        lists->OnEndTimer.bind(rec, "Note", engine::Arg::of(std::string("end")));
    });
    ASSERT_NE(clock, nullptr);
    clock->Play();
    clock->Pause();
    clock->Pause();
    clock->Play();
    clock->Stop();
    clock->Play();
    runFor(1.1);
    // Pausing twice reports "paused" twice. Play after a pause is reported as "released", while
    // Play after Stop is "play" again. The last run lasts 1.1 seconds on a 1 second clock, so it
    // reaches "end".
    EXPECT_EQ(rec->heard, (std::vector<std::string>{"play", "paused", "paused", "released", "stop", "play", "end"}));

    rec->heard.clear();
    lists->setEnabled(false);
    clock->Play();
    clock->Pause();
    clock->Stop();
    EXPECT_TRUE(rec->heard.empty());
    // Ending on enabled after repeated toggling must leave one listener on the clock, so the
    // following Play is noted once. It reads "play" and not "released" because the clock was
    // stopped before.
    lists->setEnabled(true);
    lists->setEnabled(false);
    lists->setEnabled(true);
    EXPECT_EQ(clock->OnPlay.count(), 1u);
    clock->Play();
    EXPECT_EQ(rec->heard, (std::vector<std::string>{"play"}));
}

// Lists that work the clock from inside its own notifications end instead of raising forever.
TEST_F(DisplayTest, ClockEventListsThatPlayOrPauseTheClockAgainAreNotRelayedTwice) {
    Timer* clock = nullptr;
    ListRecorder* rec = nullptr;
    startWith([&](engine::Scene& s) {
        rec = s.createObject("Recorder")->addComponent<ListRecorder>();
        SceneObject* o = s.createObject("Clock");
        auto* lists = o->addComponent<TimerEventLists>();
        clock = o->getComponent<Timer>();
        lists->OnPlayStart.bind(rec, "Note", engine::Arg::of(std::string("play")));
        // Bound between the two notes on purpose: "after" is recorded only if the list carries on
        // past the nested Play.
        lists->OnPlayStart.bind(clock, "Play");
        lists->OnPaused.bind(rec, "Note", engine::Arg::of(std::string("paused")));
        // Pausing a paused clock notifies again, as the previous test shows, so this binding would
        // feed itself forever if the nested notification were relayed.
        lists->OnPaused.bind(clock, "Pause");
        lists->OnStop.bind(clock, "Play");  // a restart from the stop: a different notification
        lists->OnPlayStart.bind(rec, "Note", engine::Arg::of(std::string("after")));
    });
    clock->Play();
    EXPECT_TRUE(clock->isPlaying);
    clock->Pause();
    EXPECT_EQ(rec->heard, (std::vector<std::string>{"play", "after", "paused"}));
    // The stop list restarts the clock from inside the stop notification. That nested play is
    // still relayed, so the clock ends up running and "after" is the latest note.
    clock->Stop();
    EXPECT_TRUE(clock->isPlaying);
    EXPECT_EQ(rec->heard.back(), "after");
}

// Scene data and bindings reach these components by name: fields in declaration order
// ("+" public, "-" private).
TEST(DisplayRegistry, FieldsKeepTheirNamesOrderAndAccess) {
    // Inherited fields come first, as with "timer" in the fill drawer. The private timer of the
    // event lists is registered too, and the empty last column means that no operations are
    // expected on these types.
    const std::vector<support::Registered> table = {
        {Lumora::TimerScore::BaseTimerDrawer::staticType(), {"+timer"}, {}},
        {TimerFillUI::staticType(), {"+timer", "+timeText", "+fillImage"}, {}},
        {GameTimerAndScoreUI::staticType(), {"+timeText", "+gameTimer", "+scoreText", "+scoreManager"}, {}},
        {TimerEventLists::staticType(), {"-timer", "+OnPlayStart", "+OnPaused", "+OnReleased", "+OnStop", "+OnEndTimer"}, {}},
    };
    for (const support::Registered& r : table) {
        EXPECT_EQ(support::fieldsOf(r.type), r.fields) << r.type.name;
        EXPECT_EQ(support::operationsOf(r.type), r.operations) << r.type.name;
    }
}

}  // namespace
