/*
 * Checks a game manager base class that ties a clock and a score keeper to overridable hooks. Two
 * small concrete managers are built on it, and the first logs each hook so that tests can compare
 * the exact sequence. Adding a manager brings its clock and score keeper; references left empty
 * are filled from the class-wide instances at wake-up, and listeners are bound on enabling and
 * removed on disabling. Other tests cover missing references, calls by name and the lifetime of
 * the class-wide instances.
 */
#include "timerscore/BaseGameManager.hpp"

#include <memory>
#include <string>
#include <vector>

#include "fixture.hpp"

namespace {

using Lumora::TimerScore::BaseGameManager;
using Lumora::TimerScore::ScoreManager;
using Lumora::TimerScore::Timer;

// A concrete manager that records every hook, each override calling the base first.
class ProbeGame : public BaseGameManager<ProbeGame> {
    ENGINE_COMPONENT(ProbeGame, Lumora::TimerScore::BaseGameManager<ProbeGame>)
public:
    std::vector<std::string> hooks;

    void StartGame() override {
        // The base starts the clock, whose notification arrives before the call returns. This is
        // why "Play" comes before "StartGame" in the expected sequences.
        Super::StartGame();
        hooks.push_back("StartGame");
    }

protected:
    void OnPlayTimer() override { Super::OnPlayTimer(); hooks.push_back("Play"); }
    void OnPausedTimer() override { Super::OnPausedTimer(); hooks.push_back("Paused"); }
    void OnReleasedTimer() override { Super::OnReleasedTimer(); hooks.push_back("Released"); }
    void OnStopTimer() override { Super::OnStopTimer(); hooks.push_back("Stop"); }
    void OnEndTimer() override {
        Super::OnEndTimer();
        // Records whether the clock still claims to be running when its end is announced; the
        // expected "End" means it has already stopped by then.
        hooks.push_back(timer->isPlaying ? "End while running" : "End");
    }
    void OnScoreChanged(float oldScore, float newScore) override {
        Super::OnScoreChanged(oldScore, newScore);
        hooks.push_back("Score " + engine::text::general(oldScore) + "->" + engine::text::general(newScore));
    }
};
void ProbeGame::describe(engine::TypeBuilder<ProbeGame>& b) { describeManager(b); }

// A second concrete class: its instance is its own.
class OtherGame : public BaseGameManager<OtherGame> {
    ENGINE_COMPONENT(OtherGame, Lumora::TimerScore::BaseGameManager<OtherGame>)
};
void OtherGame::describe(engine::TypeBuilder<OtherGame>& b) { describeManager(b); }

using Hooks = std::vector<std::string>;

class GameManagerTest : public support::EngineTest {
protected:
    ProbeGame* game = nullptr;
    Timer* clock = nullptr;
    ScoreManager* keeper = nullptr;

    void build() {
        startWith([this](engine::Scene& s) { game = s.createObject("Game")->addComponent<ProbeGame>(); });
        // Fetched from the game object itself and not from the manager's references, so tests can
        // compare the two or clear the references without losing the objects.
        clock = game->getComponent<Timer>();
        keeper = game->getComponent<ScoreManager>();
    }
    // Sums all five notification lists: a fully bound manager gives 5, an unbound one 0, and a
    // doubled binding would give more than 5.
    static std::size_t timerListeners(const Timer& t) {
        return t.OnPlay.count() + t.OnPaused.count() + t.OnRelease.count() + t.OnEnd.count() + t.OnStop.count();
    }
};

TEST_F(GameManagerTest, AddingAManagerBringsItsClockAndScoreKeeperFirst) {
    build();
    const auto& comps = game->sceneObject().components();
    // One component is there before the manager, which adds three more: clock, score keeper and
    // then itself. The order matters because components wake in it, and the manager looks for the
    // other two when it wakes.
    ASSERT_EQ(comps.size(), 4u);
    EXPECT_NE(dynamic_cast<Timer*>(comps.at(1).get()), nullptr);
    EXPECT_NE(dynamic_cast<ScoreManager*>(comps.at(2).get()), nullptr);
    EXPECT_EQ(comps.at(3).get(), game);
    // They woke first, so the fallbacks found them.
    EXPECT_EQ(game->timer.get(), clock);
    EXPECT_EQ(game->scoreManager.get(), keeper);

    // A second manager of the same class on one object is refused with a null result and one
    // error, and it must not leave an extra clock or keeper behind.
    EXPECT_EQ(game->sceneObject().addComponent<ProbeGame>(), nullptr);
    EXPECT_EQ(game->sceneObject().components().size(), 4u);
    EXPECT_EQ(countLogContaining("allows only one", engine::log::Level::Error), 1);

    // An object that already has a clock keeps that one.
    engine::SceneObject* o = rt().createObject("Other");
    Timer* own = o->addComponent<Timer>();
    o->addComponent<OtherGame>();
    EXPECT_EQ(o->getComponents<Timer>(), (std::vector<Timer*>{own}));
    // Just the score keeper was missing on this object, so it is the one that gets added.
    EXPECT_EQ(o->getComponents<ScoreManager>().size(), 1u);
}

TEST_F(GameManagerTest, SceneDataReferencesWinOverTheSingletons) {
    Timer* shared = nullptr;
    ScoreManager* sharedScore = nullptr;
    startWith([&](engine::Scene& s) {
        engine::SceneObject* hub = s.createObject("Hub");
        shared = hub->addComponent<Timer>();
        sharedScore = hub->addComponent<ScoreManager>();
        game = s.createObject("Game")->addComponent<ProbeGame>();
        // Assigned while the scene is being built, before anything wakes, so the wake-up finds the
        // references already set and must leave them alone.
        game->timer = shared;
        game->scoreManager = sharedScore;
    });
    // The game object's own clock and keeper woke after the hub's.
    EXPECT_EQ(Timer::instance.get().get(), game->getComponent<Timer>());
    EXPECT_EQ(game->timer.get(), shared);
    EXPECT_EQ(game->scoreManager.get(), sharedScore);
    game->StartGame();
    EXPECT_TRUE(shared->isPlaying);
    EXPECT_FALSE(game->getComponent<Timer>()->isPlaying);
    EXPECT_EQ(game->hooks, (Hooks{"Play", "StartGame"}));
}

TEST_F(GameManagerTest, AReferenceToADestroyedClockFallsBackAtWakeUp) {
    Timer* gone = nullptr;
    engine::SceneObject* holder = nullptr;
    startWith([&](engine::Scene& s) {
        gone = s.createObject("Old")->addComponent<Timer>();
        holder = s.createObject("Game");
        // Kept inactive so that the manager does not wake during the scene start. The reference
        // can then be set and its target destroyed before wake-up resolves it.
        holder->setActive(false);
        game = holder->addComponent<ProbeGame>();
    });
    game->timer = gone;
    rt().destroy(&gone->sceneObject());
    // Gives the destruction a frame to take effect before the manager wakes and looks at the stale
    // reference.
    frames(1);
    holder->setActive(true);
    EXPECT_EQ(game->timer.get(), holder->getComponent<Timer>());
}

TEST_F(GameManagerTest, HooksFollowTheClockAndTheScore) {
    build();
    clock->timeInSeconds = 1.0f;
    game->StartGame();
    game->StartGame();  // running: the clock does nothing
    clock->Pause();
    game->StartGame();  // paused: resumes
    clock->Stop();
    game->AddScore(5.0f);
    keeper->SetScore(2.0f);
    // The second StartGame adds only its own entry, since a running clock notifies nobody. The
    // third finds a paused clock, so "Released" comes ahead of it.
    EXPECT_EQ(game->hooks, (Hooks{"Play", "StartGame", "StartGame", "Paused", "Released", "StartGame", "Stop",
                                  "Score 0->5", "Score 5->2"}));
    EXPECT_EQ(keeper->GetScore(), 2.0f);

    game->hooks.clear();
    game->StartGame();
    frames(65);  // 64 frames to zero, one more to notice
    // Extra frames past the end show that "End" is reported once and not on each later frame.
    frames(10);
    EXPECT_EQ(game->hooks, (Hooks{"Play", "StartGame", "End"}));
}

TEST_F(GameManagerTest, HooksAreBoundOnlyWhileEnabled) {
    build();
    EXPECT_EQ(timerListeners(*clock), 5u);
    EXPECT_EQ(keeper->OnChanged.count(), 1u);

    game->setEnabled(false);
    EXPECT_EQ(timerListeners(*clock), 0u);
    EXPECT_EQ(keeper->OnChanged.count(), 0u);
    clock->Play();
    clock->Pause();
    clock->Play();
    clock->Stop();
    // This point goes unheard but still counts, so the first change seen after enabling again
    // reads "Score 1->2".
    keeper->Add(1.0f);
    EXPECT_TRUE(game->hooks.empty());

    for (int i = 0; i < 3; ++i) {
        // Each pass must remove what it bound. If disabling removed nothing, the clock would hold
        // several times the 5 listeners by the end.
        game->setEnabled(true);
        game->setEnabled(false);
    }
    game->setEnabled(true);
    EXPECT_EQ(timerListeners(*clock), 5u);
    EXPECT_EQ(keeper->OnChanged.count(), 1u);
    clock->Play();
    clock->Pause();
    clock->Play();
    clock->Stop();
    keeper->Add(1.0f);
    EXPECT_EQ(game->hooks, (Hooks{"Play", "Paused", "Released", "Stop", "Score 1->2"}));
}

TEST_F(GameManagerTest, UnbindingUsesTheObjectsThatWereBound) {
    build();
    Timer* other = rt().createObject("Other")->addComponent<Timer>();
    game->timer = other;  // changed while enabled: still bound to the first clock
    // Removal has to go to the clock that was bound, not to the one the field names now. Otherwise
    // the first clock would keep its 5 listeners and go on calling the manager.
    game->setEnabled(false);
    EXPECT_EQ(timerListeners(*clock), 0u);
    EXPECT_EQ(timerListeners(*other), 0u);
    // Binding reads the field afresh, so the replacement clock takes effect from here.
    game->setEnabled(true);
    EXPECT_EQ(timerListeners(*clock), 0u);
    EXPECT_EQ(timerListeners(*other), 5u);
}

enum class FromTimer { Set, Add };

struct FromTimerCase {
    bool timerAsScore;
    FromTimer op;
    float expected;
    bool message;
};

TEST_F(GameManagerTest, ScoreFromTheClock) {
    // Each case starts from a score of 10. A clock of 12.345 seconds is worth 1234 as a score, so
    // setting gives 1234 and adding gives 10 + 1234 = 1244. When the clock is not used as score,
    // the 10 stays and a message is logged instead.
    const FromTimerCase cases[] = {
        {false, FromTimer::Set, 10.0f, true},
        {false, FromTimer::Add, 10.0f, true},
        {true, FromTimer::Set, 1234.0f, false},
        {true, FromTimer::Add, 1244.0f, false},
    };
    build();
    clock->timeElapsed = 12.345f;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timerAsScore << " " << int(c.op));
        clearLog();
        keeper->SetScore(10.0f);
        // Cleared after the reset to 10, because that reset can itself record a score hook and
        // spoil the count below.
        game->hooks.clear();
        clock->timerAsScore = c.timerAsScore;
        if (c.op == FromTimer::Set) game->SetScoreFromTimer();
        else game->AddScoreFromTime();
        EXPECT_EQ(keeper->GetScore(), c.expected);
        EXPECT_EQ(countLog("The timer is not as score", engine::log::Level::Info), c.message ? 1 : 0);
        EXPECT_EQ(game->hooks.size(), c.message ? 0u : 1u);
    }
}

TEST_F(GameManagerTest, MissingReferencesAreSkipped) {
    build();
    game->setEnabled(false);
    game->timer = nullptr;
    game->scoreManager = nullptr;
    clearLog();
    // Enabling again does not refill the empty references, although a clock and a keeper still sit
    // on the same object: the fallback belongs to wake-up.
    game->setEnabled(true);
    game->StartGame();
    game->AddScore(3.0f);
    // Makes the clock usable as score, so an unchanged score of 0 shows that the calls stopped at
    // the missing reference and not at this setting.
    clock->timerAsScore = true;
    game->SetScoreFromTimer();
    game->AddScoreFromTime();
    game->setEnabled(false);

    EXPECT_FALSE(clock->isPlaying);
    EXPECT_EQ(keeper->GetScore(), 0.0f);
    EXPECT_EQ(timerListeners(*clock), 0u);
    EXPECT_EQ(game->hooks, (Hooks{"StartGame"}));  // the override itself still runs
    EXPECT_EQ(logTexts(engine::log::Level::Debug, true),
              (std::vector<std::string>{"Game manager: no timer to listen to",
                                        "Game manager: no score manager to listen to",
                                        "StartGame skipped: no timer", "AddScore skipped: no score manager",
                                        "SetScoreFromTimer skipped: no timer",
                                        "AddScoreFromTime skipped: no timer"}));
    EXPECT_TRUE(logTexts(engine::log::Level::Info).empty());
    EXPECT_TRUE(logTexts(engine::log::Level::Error).empty());

    // A clock but no score keeper: the clock is still tested first.
    game->timer = clock;
    clock->timerAsScore = false;
    game->SetScoreFromTimer();
    EXPECT_EQ(countLog("The timer is not as score"), 1);
}

TEST_F(GameManagerTest, OperationsByNameReachTheConcreteManager) {
    build();
    std::vector<std::string> names;
    for (const engine::FieldInfo* f : ProbeGame::staticType().allFields()) names.push_back(f->name);
    EXPECT_EQ(names, (std::vector<std::string>{"timer", "scoreManager"}));

    engine::EventList<> list;
    ASSERT_TRUE(list.bind(game, "StartGame"));
    ASSERT_TRUE(list.bind(game, "AddScore", engine::Arg::of(2.5f)));
    ASSERT_TRUE(list.bind(game, "SetScoreFromTimer"));
    ASSERT_TRUE(list.bind(game, "AddScoreFromTime"));
    // Runs the four bindings in order: the clock starts, 2.5 is added, and both timer-based calls
    // end in the "not as score" message because that setting is off. This gives one score change
    // and two messages.
    list.raise();
    EXPECT_TRUE(clock->isPlaying);
    EXPECT_EQ(keeper->GetScore(), 2.5f);
    EXPECT_EQ(game->hooks, (Hooks{"Play", "StartGame", "Score 0->2.5"}));
    EXPECT_EQ(countLog("The timer is not as score"), 2);
}

TEST_F(GameManagerTest, InstanceIsPerConcreteClassAndLastWins) {
    ProbeGame* second = nullptr;
    OtherGame* other = nullptr;
    startWith([&](engine::Scene& s) {
        game = s.createObject("A")->addComponent<ProbeGame>();
        second = s.createObject("B")->addComponent<ProbeGame>();
        other = s.createObject("C")->addComponent<OtherGame>();
    });
    EXPECT_EQ(ProbeGame::instance.get().get(), second);
    EXPECT_EQ(OtherGame::instance.get().get(), other);
    // Each manager still drives its own clock.
    EXPECT_EQ(game->timer.get(), game->getComponent<Timer>());
    EXPECT_EQ(second->timer.get(), second->getComponent<Timer>());
}

TEST_F(GameManagerTest, ClassWideInstancesDoNotOutliveTheirRuntime) {
    build();
    ASSERT_TRUE(Timer::instance.get());
    ASSERT_TRUE(ScoreManager::instance.get());
    ASSERT_TRUE(ProbeGame::instance.get());

    // Destroys the runtime along with its scene objects, so the pointers saved by build() must not
    // be used from here on.
    rt_.reset();
    EXPECT_EQ(Timer::instance.get().raw(), nullptr);
    EXPECT_EQ(ScoreManager::instance.get().raw(), nullptr);
    EXPECT_EQ(ProbeGame::instance.get().raw(), nullptr);

    engine::RuntimeConfig config;
    config.frameDelta = kFrame;
    rt_ = std::make_unique<engine::Runtime>(config);
    startWith([](engine::Scene& s) { s.createObject("Empty"); });
    // A new runtime with an empty scene must not bring the earlier instances back.
    EXPECT_EQ(Timer::instance.get().raw(), nullptr);
    EXPECT_EQ(ProbeGame::instance.get().raw(), nullptr);
}

}  // namespace
